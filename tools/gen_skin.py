#!/usr/bin/env python3
"""Generates the program's default skin into the run folder (standard library only).

Writes, under the output folder:
  Skins/Orma/main.skin      UTF-16LE with the FF FE mark, CRLF, first line empty
  Skins/Orma/Resource.h     ASCII, CRLF, "#define NAME VALUE": window ids first, one name a value
  Skins/Orma/*.bmp          each window's four state backgrounds (normal, highlighted, selected,
                            disabled) with every control's face drawn at its rectangle, so the
                            control factory can cut each look out of them; a few separate images
  skins/color.ini           section WNDCOLOR, the 23 skin colours as decimal 0xRRGGBB
  skins/ui/loading.htm      the page a browser pane shows while its page loads
  skins/ui/ICOS/            the user list's state icons (ImgsControl.bmp, 16 x 16 cells) and
                            birthday cake (IDB_ICO_BIRTHDAY_CAKE.bmp), on magenta
  skins/ui/coming.htm       the page of the resource and update check while it runs
  skins/ui/loginlogo.htm    the login window's logo page until the check downloads the
                            community's own (written only when missing, so that one stays)
  skin-gallery/Skins/Orma/  a window with one control of each of the 19 section types, and a
                            window of the image modes (combined, separate), a shaped button
                            and a drop-down combo box with a wide button

Everything comes from the layout table below (WINDOWS, GALLERY); the output is deterministic.
"""

import argparse
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------
# Drawing: 24-bit bottom-up BMPs built from byte rows.

PANEL = (236, 240, 246)
FRAME = (84, 104, 140)
TITLE = (58, 96, 156)
TITLE_LIGHT = (92, 132, 196)
MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)

# Per state (N, H, S, D): face, border.
BUTTON = [((221, 229, 240), (118, 134, 162)), ((238, 244, 253), (58, 118, 204)),
          ((186, 203, 226), (38, 78, 148)), ((214, 214, 214), (164, 164, 164))]
FIELD = [(WHITE, (132, 148, 174)), (WHITE, (58, 118, 204)), (WHITE, (38, 78, 148)),
         ((232, 232, 232), (170, 170, 170))]
TITLE_BUTTON = [(TITLE, (200, 214, 236)), (TITLE_LIGHT, WHITE), ((40, 70, 120), WHITE),
                (TITLE, (120, 140, 170))]
STATE_NAMES = ("N", "H", "S", "D")
# The self-drawn slider's channel per background (N, H, S, D): channel, mark, disabled mark,
# disabled channel; face, border.
SLIDER_CHANNEL = [(WHITE, (132, 148, 174)), (TITLE_LIGHT, TITLE), ((176, 184, 198), (150, 156, 168)),
                  ((232, 232, 232), (170, 170, 170))]


class Canvas:
    def __init__(self, width, height, colour):
        self.w = width
        self.h = height
        px = bytes((colour[2], colour[1], colour[0]))
        self.rows = [bytearray(px * width) for _ in range(height)]

    def fill(self, x0, y0, x1, y1, colour):
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.w, x1), min(self.h, y1)
        if x0 >= x1 or y0 >= y1:
            return
        run = bytes((colour[2], colour[1], colour[0])) * (x1 - x0)
        for y in range(y0, y1):
            self.rows[y][x0 * 3:x1 * 3] = run

    def frame(self, x0, y0, x1, y1, colour):
        self.fill(x0, y0, x1, y0 + 1, colour)
        self.fill(x0, y1 - 1, x1, y1, colour)
        self.fill(x0, y0, x0 + 1, y1, colour)
        self.fill(x1 - 1, y0, x1, y1, colour)

    def dot(self, x, y, colour):
        self.fill(x, y, x + 1, y + 1, colour)

    def bmp(self):
        stride = (self.w * 3 + 3) & ~3
        pad = bytes(stride - self.w * 3)
        body = b"".join(bytes(self.rows[y]) + pad for y in range(self.h - 1, -1, -1))
        header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
        return header + info + body


def write_bytes(path, data, keep_unchanged=True):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Unchanged bitmaps keep their time stamps; the text files the build tracks are always
    # rewritten, so they are newer than the script that made them.
    if keep_unchanged and os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ---------------------------------------------------------------------------------------------
# Fonts: the 92-byte LOGFONTW in the profile-structure text form (hex digits + checksum).

def logfont_hex(height=-12, weight=400, face="宋体", charset=134):
    face_bytes = face.encode("utf-16-le")[:62]
    data = struct.pack("<iiiiiBBBBBBBB", height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, 0)
    data += face_bytes + bytes(64 - len(face_bytes))
    assert len(data) == 92
    return data.hex().upper() + "%02X" % (sum(data) & 0xFF)


FONT_TEXT = logfont_hex()
FONT_BOLD = logfont_hex(weight=700)
FONT_UI = logfont_hex(face="Tahoma", charset=1)

# ---------------------------------------------------------------------------------------------
# The layout table. A window: id, IDs name, class, size, shaped (magenta corners), resizable,
# controls. A control: section type, id, IDs name, rectangle (x, y, w, h) or a title-band slot
# ("tb1" is the right-most), caption, extra keys.

def C(kind, cid, name, rect, caption="", **keys):
    return {"type": kind, "id": cid, "name": name, "rect": rect, "caption": caption, "keys": keys}


def Win(wid, name, cls, w, h, controls, shaped=False, resize=False, point=None, moving=()):
    """`point` fixes the resize point where the window's code stretches a control through it.
    `moving`: ids of controls the window's code moves or hides; the window gets a plain
    background (BkNo) without their faces, so none is left behind where they were."""
    return {"id": wid, "name": name, "cls": cls, "w": w, "h": h, "controls": controls,
            "shaped": shaped, "resize": resize or point is not None, "point": point, "moving": moving}


def B(cid, name, rect, caption="", **k):
    return C("PUSHBUTTON", cid, name, rect, caption, **k)


def CHK(cid, name, rect, caption="", **k):
    return C("CHECK", cid, name, rect, caption, **k)


def RAD(cid, name, rect, caption="", **k):
    return C("RADIO", cid, name, rect, caption, **k)


def ST(cid, name, rect, caption="", **k):
    return C("STATIC", cid, name, rect, caption, **k)


def LBL(rect, caption, **k):
    """A plain label: no identifier of its own (the factory gives it -1, the usual static id)."""
    return C("STATIC", None, None, rect, caption, **k)


def ED(cid, name, rect, **k):
    return C("EDIT", cid, name, rect, "", **k)


# The closed height of a combo box in the skin's font, as the window layer gives it (13/8 of the
# font's line height): the skin's rectangle is that high, so the faces cut from the window's
# backgrounds fit the closed box.
COMBO_HEIGHT = 27


def CB(cid, name, rect, **k):
    """A combo box at (x, y) of width w; its height is always the closed box's."""
    x, y, w = rect[:3]
    return C("COMBOBOX", cid, name, (x, y, w, COMBO_HEIGHT), "", **k)


def HTML(cid, name, rect, **k):
    return C("HTMLCTRL", cid, name, rect, "", **k)


def CLOSE(cid=1063, name="IDC_BTN_CLOSE"):
    return B(cid, name, "tb1", "", ToolTips="关闭", UseToolTip=1, glyph="close")


def MINI(cid, name):
    return B(cid, name, "tb3", "", ToolTips="最小化", UseToolTip=1, glyph="min")


def MAXI(cid, name):
    return CHK(cid, name, "tb2", "", ToolTips="最大化", UseToolTip=1, glyph="max")


def row(x, y, w, h, gap, items):
    """Places controls made by items[i](rect) left to right."""
    out = []
    for i, make in enumerate(items):
        out.append(make((x + i * (w + gap), y, w, h)))
    return out


WINDOWS = [
    # The frame is as high as the room window's layout needs: its three fixed video windows stand
    # one above the other down to y 675, the device pane below them at H - 56, and the user list
    # (72 .. H - 409) holds a dozen rows above the gift panel.
    Win(1000, "IDW_MAIN_FRAME", "CMainFrame", 800, 740, [], shaped=True, resize=True),
    # The lobby and the room window fill the frame's client area less a pixel all round (the room
    # window is first made a pixel narrower and two lower): never larger than that rectangle.
    # The lobby's panes start at y 95: its page buttons stand in the middle of the band between
    # the title band's buttons (down to y 23) and the panes.
    Win(1001, "IDW_LOBBY", "CWndLobby", 798, 738, [
        *row(12, 45, 72, 28, 6, [
            lambda r: B(1002, "IDC_LOBBY_ROOMS", r, "房间列表"),
            lambda r: B(1003, "IDC_LOBBY_WEB1", r, "个人中心"),
            lambda r: B(1004, "IDC_LOBBY_WEB2", r, "充值"),
            lambda r: B(1005, "IDC_LOBBY_WEB3", r, "论坛"),
            lambda r: B(1006, "IDC_LOBBY_WEB4", r, "帮助"),
            lambda r: B(1007, "IDC_LOBBY_REFRESH", r, "刷新"),
            lambda r: B(1008, "IDC_LOBBY_LINE", r, "线路"),
        ]),
        MINI(1009, "IDC_LOBBY_MIN"), MAXI(1011, "IDC_LOBBY_MAX"), CLOSE(1010, "IDC_LOBBY_CLOSE"),
    ], resize=True),
    Win(1012, "IDW_MAIN_ROOM", "CWndMainRoom", 796, 734, [
        ST(1013, "IDC_ROOM_TITLE", (10, 6, 300, 18), "房间", FontN=FONT_BOLD, ColorN=16777215),
        *row(12, 34, 72, 24, 6, [
            lambda r: B(1014, "IDC_ROOM_LOBBY", r, "大厅"),
            lambda r: B(1015, "IDC_ROOM_MYINFO", r, "个人设置"),
            lambda r: B(1016, "IDC_ROOM_MYCOST", r, "兑换"),
            lambda r: B(1017, "IDC_ROOM_MYRIGHT", r, "我的权限"),
        ]),
        MINI(1018, "IDC_ROOM_MIN"), MAXI(1020, "IDC_ROOM_MAX"), CLOSE(1019, "IDC_ROOM_CLOSE"),
    ], resize=True),
    # The bar as the room window first gives it (371 x 92): a row of buttons and the two check
    # boxes above the edit, the target combo and the send button in the 80 pixels right of the
    # edit. The bar's code keeps the check boxes, the combo and the send button at the right edge
    # and the send button at the bottom, whatever size the bar takes.
    Win(1021, "IDW_CHAT_INPUT", "CWndChatInput", 371, 92, [
        *row(4, 4, 22, 22, 1, [
            lambda r: B(1022, "IDC_CHAT_EMOTION", r, "☺", ToolTips="表情", UseToolTip=1),
            lambda r: B(1023, "IDC_CHAT_MOOD", r, "心", ToolTips="心情", UseToolTip=1),
            lambda r: B(1024, "IDC_CHAT_FONT", r, "A", ToolTips="字体", UseToolTip=1),
            lambda r: B(1025, "IDC_CHAT_BLOCK", r, "屏", ToolTips="屏蔽", UseToolTip=1),
            lambda r: B(1026, "IDC_CHAT_CLEAR", r, "清", ToolTips="清屏", UseToolTip=1),
            lambda r: B(1027, "IDC_CHAT_7453", r, "…"),
            lambda r: B(1032, "IDC_CHAT_SHAKE", r, "震", ToolTips="窗口抖动", UseToolTip=1),
            lambda r: B(1033, "IDC_CHAT_NOTICE", r, "公", ToolTips="公告", UseToolTip=1),
            lambda r: B(1034, "IDC_CHAT_AUTOREPLY", r, "回", ToolTips="自动回复", UseToolTip=1),
            lambda r: B(1035, "IDC_CHAT_DICE", r, "骰", ToolTips="骰子", UseToolTip=1),
            lambda r: B(1036, "IDC_CHAT_PROPS", r, "道", ToolTips="道具", UseToolTip=1),
            lambda r: B(1037, "IDC_CHAT_ACTION", r, "动", ToolTips="动作表情", UseToolTip=1),
        ]),
        CHK(1029, "IDC_CHAT_PRIVATE", (283, 4, 42, 22), "私聊"),
        CHK(1030, "IDC_CHAT_AUTOSCROLL", (327, 4, 42, 22), "滚屏"),
        CB(1031, "IDC_CHAT_TARGET", (294, 31, 74, 22), ComboStyle=2, IsSort=0, DropListHeight="160"),
        B(1028, "IDC_BTN_SEND", (294, 62, 74, 26), "发送", IsDefPushButton=1),
    ], point=(281, 28), moving=(1028, 1029, 1030, 1031)),
    # The tabs sit above the row the panes start at (20); the room window makes the pane 210 wide.
    Win(1038, "IDW_USER_LIST", "CWndUserList", 210, 400, [
        *row(2, 0, 68, 20, 1, [
            lambda r: CHK(1039, "IDC_USERS_ALL", r, "用户"),
            lambda r: CHK(1040, "IDC_USERS_MANAGERS", r, "管理"),
            lambda r: CHK(1041, "IDC_USERS_ROOM", r, "房间"),
        ]),
    ], resize=True),
    # The room window places the bar at 210 x 93: two rows of buttons over the two balances.
    Win(1042, "IDW_ROOM_CONTROL", "CWndRoomControl", 210, 93, [
        *row(4, 6, 64, 24, 4, [
            lambda r: B(1043, "IDC_RC_MIC", r, "上麦"),
            lambda r: B(1044, "IDC_RC_MANAGE", r, "房间管理"),
            lambda r: B(1045, "IDC_RC_RECHARGE", r, "充值"),
        ]),
        *row(4, 34, 64, 24, 4, [
            lambda r: B(1046, "IDC_RC_WEBNAV", r, "导航"),
            lambda r: B(1047, "IDC_RC_ICONS", r, "图标说明"),
        ]),
        LBL((6, 68, 34, 18), "金币"),
        ST(1048, "IDC_RC_COINS", (42, 68, 60, 18), "0"),
        LBL((108, 68, 34, 18), "礼币"),
        ST(1049, "IDC_RC_GIFTCOINS", (144, 68, 60, 18), "0"),
    ], resize=True),
    Win(1050, "IDW_TAB_USER_LIST", "CWndTabUserList", 220, 360, [], resize=True),
    # The room window places the pane at (4, H - 56), 192 x 53: every control lies inside.
    Win(1051, "IDW_MEDIA_SET", "CWndMediaSet", 192, 53, [
        C("SLIDEREX", 1052, "IDC_MS_SPEAKER", (26, 4, 104, 20), "", ThumbN="ctl_thumb_n.bmp",
          ThumbH="ctl_thumb_h.bmp", ThumbS="ctl_thumb_s.bmp", ThumbD="ctl_thumb_d.bmp", IsUseMark=1),
        C("SLIDEREX", 1053, "IDC_MS_MIC", (26, 29, 104, 20), "", ThumbN="ctl_thumb_n.bmp",
          ThumbH="ctl_thumb_h.bmp", ThumbS="ctl_thumb_s.bmp", ThumbD="ctl_thumb_d.bmp", IsUseMark=1),
        CHK(1054, "IDC_MS_PLAYBACK", (4, 4, 20, 20), ""),
        CHK(1055, "IDC_MS_MICMUTE", (4, 29, 20, 20), ""),
        B(1056, "IDC_MS_MICMENU", (134, 4, 54, 20), "麦克风"),
        B(1057, "IDC_MS_VIDEOMENU", (134, 29, 54, 20), "视频"),
    ]),
    # The browser takes (7, 30), 286 x 258.
    Win(1058, "IDW_USER_INFO", "CWndUserInformation", 300, 326, [
        B(1061, "IDC_UI_OPENWEB", (106, 294, 110, 26), "在浏览器中打开"),
        B(1059, "IDC_UI_OK", (222, 294, 70, 26), "确定"),
        CLOSE(1060, "IDC_UI_CLOSE"),
    ], shaped=True),
    Win(1062, "IDW_ROOM_PASSWD", "CWndRoomPasswd", 300, 150, [
        LBL((20, 44, 260, 18), "请输入房间密码："),
        ED(1064, "IDC_PW_EDIT", (20, 66, 260, 24), IsPassword=1),
        B(1065, "IDC_BTN_OK", (130, 110, 70, 26), "确定", IsDefPushButton=1),
        B(1066, "IDC_BTN_CANCEL", (210, 110, 70, 26), "取消"),
        CLOSE(),
    ], shaped=True),
    # The picture sits at (7, 27), 176 x 144; enlarged, the window is 366 x 342 and the picture
    # 352 x 288, so the resize point lies inside the picture and the picture stretches with it.
    Win(1067, "IDW_WND_VIDEO", "CWndVideo", 190, 198, [
        ST(1072, "IDC_VIDEO_TITLE", (6, 5, 110, 16), "", FontN=FONT_TEXT, ColorN=16777215),
        CHK(1069, "IDC_VIDEO_MUTE", (122, 4, 18, 18), "", ToolTips="静音", UseToolTip=1),
        CHK(1070, "IDC_VIDEO_OFF", (144, 4, 18, 18), "", ToolTips="关闭视频", UseToolTip=1),
        CHK(1073, "IDC_VIDEO_ENLARGE", (166, 4, 18, 18), "", ToolTips="放大", UseToolTip=1),
        C("PROGRESS", 1071, "IDC_VIDEO_LEVEL", (7, 178, 150, 12), "", IsShowText=0,
          Thumb="ctl_progress_bar.bmp"),
        B(1068, "IDC_VIDEO_CLOSE", (166, 176, 16, 16), "", glyph="close"),
        ST(1074, "IDC_VIDEO_AREA", (7, 27, 176, 144), "", video=1),
    ], point=(95, 99)),
    Win(1075, "IDW_CHECK_UPDATE", "CWndCheckUpdate", 360, 220, [
        HTML(1076, "IDC_CU_PAGE", (10, 34, 340, 136), IsHideBorder=1, IsHideScrollBar=1, IsHideContextMenu=1),
        # Hidden while the check runs: made hidden, and left out of the window's background.
        B(1066, "IDC_BTN_CANCEL", (280, 184, 70, 26), "取消", IsVisible=0),
        CLOSE(),
    ], shaped=True),
    Win(1077, "IDW_LOGIN", "CWndLogin", 360, 300, [
        HTML(1088, "IDC_LOGIN_PAGE", (10, 32, 340, 84), IsHideBorder=1, IsHideScrollBar=1, IsHideContextMenu=1),
        LBL((30, 128, 60, 20), "账  号：", HorAlignMode="RIGHT"),
        CB(1081, "IDC_LOGIN_ACCOUNT", (94, 126, 160, 24), ComboStyle=1, IsSort=0),
        B(1083, "IDC_LOGIN_GETID", (260, 126, 72, 24), "申请账号"),
        LBL((30, 158, 60, 20), "密  码：", HorAlignMode="RIGHT"),
        ED(1082, "IDC_LOGIN_PASSWORD", (94, 156, 160, 24), IsPassword=1),
        B(1084, "IDC_LOGIN_GETPASS", (260, 156, 72, 24), "找回密码"),
        CHK(1085, "IDC_LOGIN_REMEMBER", (94, 186, 80, 20), "记住密码"),
        CHK(1086, "IDC_LOGIN_AUTO", (180, 186, 80, 20), "自动登录"),
        CB(1089, "IDC_LOGIN_LINE", (94, 210, 160, 24), ComboStyle=2, IsSort=0),
        ST(1087, "IDC_LOGIN_STATUS", (10, 240, 340, 18), "", HorAlignMode="CENTER"),
        B(1078, "IDC_LOGIN_LOGIN", (94, 262, 76, 28), "登录", IsDefPushButton=1),
        B(1079, "IDC_LOGIN_LOGIN2", (178, 262, 76, 28), "游客登录"),
        B(1090, "IDC_LOGIN_REGISTER", (262, 262, 70, 28), "注册"),
        B(1091, "IDC_LOGIN_HELP", (10, 262, 70, 28), "客服"),
        MINI(1080, "IDC_LOGIN_MIN"), CLOSE(),
    ], shaped=True),
    # The browser takes (7, 30), 286 x 258.
    Win(1092, "IDW_MY_RIGHT", "CWndMyRight", 300, 326, [
        B(1093, "IDC_BTN_CLOSE2", (222, 294, 70, 26), "关闭"), CLOSE(),
    ], shaped=True),
    Win(1094, "IDW_SET_MY_INFO", "CWndSetMyInfo", 340, 240, [
        LBL((16, 40, 70, 20), "昵称："),
        ED(1096, "IDC_SMI_NICK", (90, 38, 230, 24)),
        LBL((16, 72, 70, 20), "签名："),
        ED(1098, "IDC_SMI_SIGN", (90, 70, 230, 24)),
        LBL((16, 104, 70, 20), "颜色："),
        CB(1097, "IDC_SMI_COLOUR", (90, 102, 110, 24), ComboStyle=2, IsSort=0),
        LBL((16, 136, 70, 20), "身份："),
        CB(1101, "IDC_SMI_IDENTITY", (90, 134, 110, 24), ComboStyle=2, IsSort=0),
        CHK(1100, "IDC_SMI_GIFTFLAG", (90, 166, 200, 20), "接收礼物"),
        B(1095, "IDC_SMI_SAVE", (170, 200, 70, 26), "保存", IsDefPushButton=1),
        B(1099, "IDC_SMI_CANCEL", (250, 200, 70, 26), "取消"),
    ], shaped=True),
    Win(1102, "IDW_MY_COST", "CWndMyCost", 340, 220, [
        # The dialog writes bare numbers into 1105 and 1106: the labels stand beside them.
        LBL((20, 42, 90, 20), "礼币余额："),
        ST(1105, "IDC_MC_BALANCE", (110, 42, 210, 20), ""),
        LBL((20, 74, 90, 20), "兑换数量："),
        ED(1103, "IDC_MC_AMOUNT", (110, 70, 120, 24), IsNumber=1),
        B(1104, "IDC_MC_EXCHANGE", (240, 70, 70, 24), "兑换"),
        LBL((20, 106, 90, 20), "可得金币："),
        ST(1106, "IDC_MC_RESULT", (110, 106, 210, 20), ""),
        B(1109, "IDC_MC_RECHARGE1", (20, 184, 90, 26), "充值一"),
        B(1110, "IDC_MC_RECHARGE2", (116, 184, 90, 26), "充值二"),
        B(1107, "IDC_MC_CLOSE", (250, 184, 70, 26), "关闭"),
        CLOSE(1108, "IDC_MC_CLOSEX"),
    ], shaped=True),
    # The browser takes (7, 30), 286 x 258.
    Win(1111, "IDW_ICO_EXPLAIN", "CWndIcoExplain", 300, 326, [
        B(1112, "IDC_IE_CLOSE", (222, 294, 70, 26), "关闭"), CLOSE(1093, "IDC_BTN_CLOSE2"),
    ], shaped=True),
    Win(1113, "IDW_SMOKE", "CWndSmoke", 360, 260, [
        *row(16, 40, 52, 52, 4, [
            lambda r: RAD(1117, "IDC_SMOKE_KIND1", r, "1", IsGroup=1),
            lambda r: RAD(1118, "IDC_SMOKE_KIND2", r, "2"),
            lambda r: RAD(1119, "IDC_SMOKE_KIND3", r, "3"),
            lambda r: RAD(1120, "IDC_SMOKE_KIND4", r, "4"),
            lambda r: RAD(1121, "IDC_SMOKE_KIND5", r, "5"),
            lambda r: RAD(1122, "IDC_SMOKE_KIND6", r, "6"),
        ]),
        ST(1114, "IDC_SMOKE_COUNT", (16, 104, 328, 18), ""),
        ED(1115, "IDC_SMOKE_BLESSING", (16, 128, 328, 60), IsMultiline=1, IsWantReturn=1),
        CHK(1116, "IDC_SMOKE_SITEWIDE", (16, 196, 120, 20), "全站燃放"),
        B(1123, "IDC_SMOKE_BUY", (180, 224, 76, 26), "购买"),
        B(1028, "IDC_BTN_SEND", (264, 224, 76, 26), "燃放"),
        CLOSE(),
    ]),
    # The edit takes (12, 55)-(287, 193); the buttons sit in the band below it. A room broadcast
    # moves the emoticon button 60, send 40 and cancel 20 px left and hides the colour button.
    Win(1124, "IDW_HORN", "CWndHorn", 400, 240, [
        B(1126, "IDC_HORN_EMOTION", (72, 204, 28, 24), "☺"),
        B(1125, "IDC_HORN_COLOUR", (104, 204, 28, 24), "色"),
        B(1028, "IDC_BTN_SEND", (236, 202, 70, 26), "发送", IsDefPushButton=1),
        B(1066, "IDC_BTN_CANCEL", (316, 202, 70, 26), "取消"),
        CLOSE(),
    ], shaped=True, moving=(1126, 1125, 1028, 1066)),
    # The pages are placed at (8, 58), 330 x 251 (members, properties) and (7, 57), 329 x 250
    # (notice, automatic chat), so each page's bitmap is that size and the dialog holds them.
    Win(1127, "IDW_ROOM_MANAGER", "CWndRoomManager", 346, 352, [
        *row(8, 32, 78, 22, 6, [
            lambda r: RAD(1130, "IDC_RM_TAB_USERS", r, "成员管理", IsGroup=1),
            lambda r: RAD(1131, "IDC_RM_TAB_DECLARE", r, "公告欢迎"),
            lambda r: RAD(1132, "IDC_RM_TAB_PROPERTY", r, "房间属性"),
            lambda r: RAD(1133, "IDC_RM_TAB_CHAT", r, "自动发言"),
        ]),
        B(1128, "IDC_RM_SAVE", (178, 318, 76, 26), "保存", IsDefPushButton=1),
        B(1129, "IDC_RM_CANCEL", (262, 318, 76, 26), "取消"),
        CLOSE(),
    ], shaped=True),
    Win(1134, "IDW_TAB_USER_MRG", "CWndTabUserMrg", 330, 251, [
        CB(1135, "IDC_UM_KIND", (10, 10, 100, 24), ComboStyle=2, IsSort=0),
        ED(1136, "IDC_UM_USERID", (116, 10, 90, 24), IsNumber=1),
        B(1137, "IDC_UM_ADD", (212, 10, 52, 24), "添加"),
        B(1139, "IDC_UM_REMOVE", (270, 10, 52, 24), "删除"),
        C("LISTCTRL", 1141, "IDC_UM_LIST", (10, 42, 310, 199), "", ListStyle=3, IsSingleSel=1,
          IsShowSelAlways=1, HeaderBkN="ctl_header_n.bmp", HeaderBkH="ctl_header_h.bmp",
          HeaderBkS="ctl_header_s.bmp", HeaderBkD="ctl_header_d.bmp", HeaderSeparatorBkN="ctl_header_sep.bmp"),
    ]),
    Win(1142, "IDW_TAB_DECLARE_MRG", "CWndTabDeclareMrg", 329, 250, [
        LBL((10, 6, 200, 18), "房间公告："),
        ED(1143, "IDC_DM_NOTICE", (10, 24, 309, 96), IsMultiline=1, IsWantReturn=1, IsVScroll=1,
           IsAutoHScroll=0, IsAutoVScroll=1),
        LBL((10, 126, 200, 18), "欢迎词："),
        ED(1144, "IDC_DM_WELCOME", (10, 144, 309, 96), IsMultiline=1, IsWantReturn=1, IsVScroll=1,
           IsAutoHScroll=0, IsAutoVScroll=1),
    ]),
    # Its web pane takes (30, 204), 280 x 45.
    Win(1145, "IDW_TAB_PROPERTY_MRG", "CWndTabPropertyMrg", 330, 251, [
        LBL((6, 12, 64, 20), "房间名称：", HorAlignMode="RIGHT"),
        ED(1146, "IDC_PM_NAME", (72, 10, 120, 24)),
        LBL((6, 40, 64, 20), "房间密码：", HorAlignMode="RIGHT"),
        ED(1147, "IDC_PM_PASSWORD", (72, 38, 120, 24), IsPassword=1),
        LBL((6, 68, 64, 20), "确认密码：", HorAlignMode="RIGHT"),
        ED(1148, "IDC_PM_PASSWORD2", (72, 66, 120, 24), IsPassword=1),
        LBL((6, 96, 64, 20), "房主号码：", HorAlignMode="RIGHT"),
        ED(1149, "IDC_PM_OWNER", (72, 94, 120, 24), IsReadOnly=1),
        ED(1150, "IDC_PM_VALUE1", (72, 122, 120, 24), IsReadOnly=1),
        CHK(1151, "IDC_PM_NOPRIVATE", (202, 10, 120, 20), "禁止私聊"),
        CHK(1152, "IDC_PM_NOPUBLIC", (202, 36, 120, 20), "禁止公聊"),
        CHK(1153, "IDC_PM_NOGUESTCHAT", (202, 62, 120, 20), "禁止游客公聊"),
        CHK(1154, "IDC_PM_NOFREEMIC", (202, 88, 120, 20), "禁止自由上麦"),
        CHK(1155, "IDC_PM_NOBROADCAST", (202, 114, 120, 20), "禁止房间广播"),
    ]),
    # The browser fills (1, 31, 208 x 134); the two combos share the band above it and the four
    # buttons (hidden and disabled by the panel) sit in the same band, made hidden so that their
    # faces do not cover the combos.
    Win(1157, "IDW_ROOM_PRESENT", "CWndRoomPresent", 210, 166, [
        CB(1158, "IDC_RP_RECEIVER", (4, 4, 120, 22), ComboStyle=1, IsSort=0),
        CB(1159, "IDC_RP_QUANTITY", (128, 4, 78, 22), ComboStyle=1, IsSort=0),
        *row(4, 4, 48, 22, 4, [
            lambda r: B(1160, "IDC_RP_SEND", r, "赠送", IsVisible=0),
            lambda r: B(1161, "IDC_RP_PREV", r, "上一页", IsVisible=0),
            lambda r: B(1162, "IDC_RP_NEXT", r, "下一页", IsVisible=0),
            lambda r: B(1163, "IDC_RP_CHEQUE", r, "支票", IsVisible=0),
        ]),
    ]),
    Win(1164, "IDW_MESSAGE_BOX", "CWndMessageBox", 320, 160, [
        ST(1167, "IDC_MB_TEXT", (16, 40, 288, 64), "", IsMultiline=1),
        B(1168, "IDC_MB_LINK", (16, 122, 200, 24), "", ColorN=13369344),
        B(1165, "IDC_MB_OK", (234, 122, 70, 26), "确定", IsDefPushButton=1),
        CLOSE(1166, "IDC_MB_CLOSE"),
    ], shaped=True, moving=(1168,)),
    # The browser takes (10, 80), 260 x 200. The window hides its use button: no face behind it.
    Win(1169, "IDW_PROPS_PACKAGE", "CWndPropsPackage", 420, 300, [
        CB(1170, "IDC_PP_RECEIVER", (280, 80, 130, 24), ComboStyle=1, IsSort=0),
        CB(1171, "IDC_PP_QUANTITY", (280, 112, 130, 24), ComboStyle=1, IsSort=0),
        B(1172, "IDC_PP_USE", (280, 222, 130, 24), "使用", IsVisible=0),
        B(1173, "IDC_PP_CLOSE", (280, 256, 130, 24), "关闭"),
    ]),
    # Its editor is placed at (20, 77), the client width less 40 by the height less 170.
    Win(1174, "IDW_TAB_CHAT_MRG", "CWndTabChatMrg", 329, 250, [
        CB(1175, "IDC_CM_LINES", (10, 10, 179, 24), ComboStyle=2, IsSort=0),
        B(1176, "IDC_CM_ADD", (195, 10, 60, 24), "添加"),
        B(1177, "IDC_CM_DELETE", (261, 10, 60, 24), "删除"),
    ]),
    Win(1178, "IDW_MINOR", "CWndMinor", 360, 240, [
        LBL((16, 40, 328, 140), "本网站内容不适合未成年人，请确认您已年满十八岁。",
           IsMultiline=1),
        CHK(1182, "IDC_MINOR_NOREMIND", (16, 204, 140, 20), "不再提示"),
        B(1181, "IDC_MINOR_OK", (196, 200, 70, 26), "确定", IsDefPushButton=1),
        B(1180, "IDC_MINOR_CANCEL", (274, 200, 70, 26), "取消"),
        CLOSE(1179, "IDC_MINOR_CLOSE"),
    ], shaped=True),
    Win(1184, "IDW_CHECK", "CWndCheck", 360, 260, [
        ST(1192, "IDC_CHQ_RECEIVER", (20, 40, 320, 20), ""),
        ED(1188, "IDC_CHQ_AMOUNT", (20, 70, 150, 24), IsNumber=1),
        # The cheque writes today's date into these as text: read-only edits.
        ED(1185, "IDC_CHQ_YEAR", (20, 104, 90, 24), IsReadOnly=1),
        ED(1186, "IDC_CHQ_MONTH", (116, 104, 70, 24), IsReadOnly=1),
        ED(1187, "IDC_CHQ_DAY", (192, 104, 70, 24), IsReadOnly=1),
        B(1189, "IDC_CHQ_SEND", (190, 224, 70, 26), "开支票", IsDefPushButton=1),
        B(1190, "IDC_CHQ_CANCEL", (270, 224, 70, 26), "取消"),
        CLOSE(1191, "IDC_CHQ_CLOSE"),
    ], shaped=True),
    # The action-emoticon picker: its grid (page backgrounds IDW_WND_ACT_EMOTION_1/2.bmp, drawn
    # by act_emotion_images) starts right under the title band, at (5, 29).
    Win(1193, "IDW_ACT_EMOTION", "CActEmotionViewer", 450, 248, [
        B(1194, "IDC_AE_ADD", (10, 216, 70, 24), "添加"),
        B(1196, "IDC_AE_PREV", (250, 216, 60, 24), "上一页"),
        ST(1195, "IDC_AE_PAGE", (314, 220, 60, 18), "1/1", HorAlignMode="CENTER"),
        B(1197, "IDC_AE_NEXT", (378, 216, 60, 24), "下一页"),
    ]),
    Win(1198, "IDW_ADD_ACTION", "CAddAction", 320, 180, [
        LBL((16, 42, 62, 20), "前半句："),
        ED(1199, "IDC_AA_FIRST", (80, 40, 224, 24)),
        LBL((16, 74, 62, 20), "后半句："),
        ED(1200, "IDC_AA_SECOND", (80, 72, 224, 24)),
        ST(1201, "IDC_AA_HINT", (16, 104, 288, 32), "请至少填写半句动作！", IsMultiline=1, ColorN=204),
        B(1202, "IDC_AA_ADD", (156, 144, 70, 26), "添加", IsDefPushButton=1),
        B(1203, "IDC_AA_CANCEL", (234, 144, 70, 26), "取消"),
        CLOSE(),
    ], shaped=True),
    Win(1204, "IDW_REG", "CWndReg", 520, 420, [CLOSE(1205, "IDC_REG_CLOSE")], shaped=True),
    # The game popup takes each game's own size: a small, resizable background, so that every
    # size of (game + frame) down to this one is reachable.
    Win(1206, "IDW_EGG_GAME", "CWndEggGame", 160, 80, [
        ST(1208, "IDC_EG_CAPTION", (25, 3, 50, 18), "", FontN=FONT_BOLD, ColorN=16777215),
        B(1210, "IDC_EG_REFRESH", "tb3", "刷"),
        B(1209, "IDC_EG_OPEN", "tb2", "开"),
        CLOSE(1207, "IDC_EG_CLOSE"),
    ], resize=True),
    # The reply editor's edit is made by the window at (12, 55, 287, 193): the emoticon button sits
    # below it, on the row of save and cancel.
    Win(1216, "IDW_USER_DEFINE_REPLY", "CWndUserDefineReply", 400, 240, [
        B(1217, "IDC_UDR_EMOTION", (12, 204, 28, 26), "☺"),
        B(1218, "IDC_UDR_SAVE", (236, 204, 70, 26), "保存", IsDefPushButton=1),
        B(1219, "IDC_UDR_CANCEL", (316, 204, 70, 26), "取消"),
        CLOSE(1220, "IDC_UDR_CLOSE"),
    ], shaped=True),
    Win(1221, "IDW_WAIT_JOIN_ROOM", "CWndWaitToJoinRoom", 300, 140, [
        HTML(1222, "IDC_WJ_PAGE", (10, 32, 280, 64), IsHideBorder=1, IsHideScrollBar=1, IsHideContextMenu=1),
        B(1223, "IDC_WJ_CANCEL", (220, 106, 70, 26), "取消"),
    ], shaped=True),
    Win(1224, "IDW_CHANGE_LINE", "CWndChangeLine", 300, 200, [
        RAD(1226, "IDC_CL_LINE1", (30, 50, 240, 22), "电信线路", IsGroup=1),
        RAD(1227, "IDC_CL_LINE2", (30, 80, 240, 22), "网通线路"),
        B(1225, "IDC_CL_AUTO", (30, 116, 100, 24), "自动选择"),
        B(1228, "IDC_CL_OK", (140, 160, 70, 26), "确定", IsDefPushButton=1),
        B(1229, "IDC_CL_CANCEL", (220, 160, 70, 26), "取消"),
        CLOSE(1230, "IDC_CL_CLOSE"),
    ], shaped=True),
]

# One control of each of the 19 section types, for the control tests.
GALLERY = [
    Win(1000, "IDW_GALLERY", "CSkinBaseWnd", 480, 360, [
        B(1001, "IDC_G_PUSHBUTTON", (10, 34, 90, 26), "按钮", FontN=FONT_UI),
        CHK(1002, "IDC_G_CHECK", (110, 34, 90, 22), "复选"),
        RAD(1003, "IDC_G_RADIO", (210, 34, 90, 22), "单选", IsGroup=1),
        ST(1004, "IDC_G_STATIC", (310, 34, 160, 20), "静态文本"),
        ED(1005, "IDC_G_EDIT", (10, 68, 140, 24)),
        CB(1006, "IDC_G_COMBOBOX", (160, 68, 140, 24), ComboStyle=2),
        C("SPIN", 1007, "IDC_G_SPIN", (304, 68, 18, 24), "", Alignment="RIGHT", IsVertical=1),
        C("PROGRESS", 1008, "IDC_G_PROGRESS", (330, 72, 140, 16), "", Thumb="ctl_progress_bar.bmp"),
        C("SLIDER", 1009, "IDC_G_SLIDER", (10, 100, 140, 22), "", ThumbN="ctl_thumb_n.bmp",
          ThumbH="ctl_thumb_h.bmp", ThumbS="ctl_thumb_s.bmp", ThumbD="ctl_thumb_d.bmp"),
        C("HOTKEY", 1010, "IDC_G_HOTKEY", (160, 100, 140, 22), "", FontN=FONT_UI),
        C("IPADDRESS", 1011, "IDC_G_IPADDRESS", (310, 100, 160, 22), "", FontN=FONT_UI),
        C("SLIDEREX", 1012, "IDC_G_SLIDEREX", (10, 130, 140, 22), "", ThumbN="ctl_thumb_n.bmp",
          ThumbH="ctl_thumb_h.bmp", ThumbS="ctl_thumb_s.bmp", ThumbD="ctl_thumb_d.bmp"),
        C("LISTCTRL", 1013, "IDC_G_LISTCTRL", (10, 160, 150, 90), "", ListStyle=3,
          HeaderBkN="ctl_header_n.bmp", HeaderBkH="ctl_header_h.bmp", HeaderBkS="ctl_header_s.bmp",
          HeaderBkD="ctl_header_d.bmp", HeaderSeparatorBkN="ctl_header_sep.bmp"),
        C("TREECTRL", 1014, "IDC_G_TREECTRL", (170, 160, 140, 90), "", IsHasButtons=1, IsHasLines=1,
          IsScroll=0),
        C("SCROLLBAREX", 1015, "IDC_G_SCROLLBAREX", (316, 160, 16, 90), "", IsVertical=1,
          ThumbN="ctl_sb_thumb_n.bmp", ThumbH="ctl_sb_thumb_h.bmp", ThumbS="ctl_sb_thumb_s.bmp",
          ThumbD="ctl_sb_thumb_d.bmp", BkN="ctl_sb_groove_n.bmp", BkH="ctl_sb_groove_h.bmp",
          BkS="ctl_sb_groove_s.bmp", BkD="ctl_sb_groove_d.bmp", LTUPx="0", LTUPy="0", RTDNx="0", RTDNy="75"),
        C("THUMBNAIL", 1016, "IDC_G_THUMBNAIL", (340, 160, 130, 150), "", TotalWidth="100",
          TotalHeight="120", ThmBkN="ctl_thm_n.bmp", ThmBkH="ctl_thm_h.bmp", ThmBkS="ctl_thm_s.bmp",
          ThmBkD="ctl_thm_d.bmp"),
        C("TREELIST", 1017, "IDC_G_TREELIST", (10, 258, 150, 90), "", IsVariableItemHeight=1),
        C("RICHEDIT", 1018, "IDC_G_RICHEDIT", (170, 258, 160, 60), "", IsMultiline=1, IsVScroll=1),
        HTML(1019, "IDC_G_HTMLCTRL", (170, 322, 160, 30), IsHideBorder=1),
        CLOSE(1020, "IDC_G_CLOSE"),
    ], resize=True),
    # The image modes of the control factory, a button shaped by its mask bitmap and a drop-down
    # combo box with a wide button, for the viewer and the control tests.
    Win(1030, "IDW_GALLERY_IMAGES", "CSkinBaseWnd", 400, 240, [
        B(1031, "IDC_GI_COMBINED", (12, 40, 90, 26), "合并图", IsSpecifyImages=1, IsCombineImages=1,
          BkCombine="ctl_btn_combined.bmp", ColorN=16777215),
        B(1032, "IDC_GI_SEPARATE", (112, 40, 90, 26), "分开图", IsSpecifyImages=1, BkN="ctl_btn_n.bmp",
          BkH="ctl_btn_h.bmp", BkS="ctl_btn_s.bmp", BkD="ctl_btn_d.bmp"),
        CHK(1033, "IDC_GI_CHECK_COMBINED", (12, 76, 110, 22), "合并复选", IsSpecifyImages=1, IsCombineImages=1,
            BkCombine="ctl_check_combined.bmp"),
        CHK(1034, "IDC_GI_CHECK_SEPARATE", (132, 76, 110, 22), "分开复选", IsSpecifyImages=1,
            BkN="ctl_chk_n.bmp", BkH="ctl_chk_h.bmp", BkS="ctl_chk_s.bmp", BkD="ctl_chk_d.bmp",
            BKCN="ctl_chk_cn.bmp", BKCH="ctl_chk_ch.bmp", BKCS="ctl_chk_cs.bmp", BKCD="ctl_chk_cd.bmp"),
        B(1035, "IDC_GI_ROUND", (300, 40, 40, 40), "圆", MaskBmp="ctl_round_mask.bmp", round=1),
        CB(1036, "IDC_GI_DROPDOWN", (12, 110, 160, 24), ComboStyle=1, IsSort=0, BtnWidth="24"),
        ST(1037, "IDC_GI_STATIC_COMBINED", (182, 112, 150, 20), "静态合并图", IsSpecifyImages=1,
           IsCombineImages=1, BkCombine="ctl_static_combined.bmp"),
        ED(1038, "IDC_GI_EDIT_SEPARATE", (12, 146, 160, 24), IsSpecifyImages=1, BkN="ctl_edit_n.bmp",
           BkH="ctl_edit_n.bmp", BkS="ctl_edit_n.bmp", BkD="ctl_edit_d.bmp"),
        CLOSE(1039, "IDC_GI_CLOSE"),
    ], shaped=True),
]

WNDCOLOR = [
    ("CHAT_WND_LINE", 0x7F9DB9), ("CHAT_WND_BG", 0xFFFFFF), ("CHAT_SPLIT_BAR_BG", 0xDCE6F4),
    ("HTML_WND_LINE", 0x7F9DB9), ("HTML_WND_BKGND", 0xFFFFFF), ("LOBBY_SPLIT_BG", 0xDCE6F4),
    ("USERLIST_BG", 0xFFFFFF), ("USERLIST_HIGH_BG", 0xE8F0FC), ("USERLIST_SELECT_BG", 0xC4D8F4),
    ("MENU_BKG", 0xFAFAFA), ("MENU_SELECT_TEXT", 0x000000), ("MENU_TEXT", 0x202020),
    ("MENU_SELECT_RECT", 0xC4D8F4), ("MENU_SELECT_BORDER", 0x3A76CC), ("MENU_LEFT", 0xDCE6F4),
    ("SCROLLBAR_3DLIGHT", 0xFFFFFF), ("SCROLLBAR_DARKSHADOW", 0x54688C), ("SCROLLBAR_HIGHTLIGHT", 0xF0F4FA),
    ("SCROLLBAR_SHADOW", 0x8FA2C0), ("SCROLLBAR_FACE", 0xDCE6F4), ("SCROLLBAR_TRACK", 0xF0F4FA),
    ("SCROLLBAR_ARROW", 0x3A5A8C), ("SCROLLBAR_BACKGRROUND", 0xFFFFFF),
]

TITLE_BAND = 28

# ---------------------------------------------------------------------------------------------


def control_rect(win, ctl):
    r = ctl["rect"]
    if isinstance(r, str):  # title-band slot, counted from the right
        slot = int(r[2:])
        x = win["w"] - 6 - slot * 24
        return (x, 5, x + 20, 23)
    x, y, w, h = r
    return (x, y, x + w, y + h)


def suffix_of(name):
    parts = name.split("_")[1:]  # IDC_LOGIN_ACCOUNT -> LoginAccount
    return "".join(p[:1] + p[1:].lower() for p in parts)


def draw_glyph(cv, rect, glyph, colour, face=None):
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    if glyph == "close":
        for d in range(-4, 5):
            cv.fill(cx + d, cy + d, cx + d + 2, cy + d + 1, colour)
            cv.fill(cx + d, cy - d, cx + d + 2, cy - d + 1, colour)
    elif glyph == "min":
        cv.fill(cx - 5, cy + 3, cx + 5, cy + 5, colour)
    elif glyph == "max":
        cv.frame(cx - 5, cy - 4, cx + 5, cy + 5, colour)
        cv.fill(cx - 5, cy - 4, cx + 5, cy - 2, colour)
    elif glyph == "restore":
        # Two windows, the front one lower left: the maximise button's look while maximised.
        cv.frame(cx - 2, cy - 5, cx + 6, cy + 2, colour)
        cv.fill(cx - 2, cy - 5, cx + 6, cy - 4, colour)
        cv.fill(cx - 6, cy - 2, cx + 2, cy + 5, face)
        cv.frame(cx - 6, cy - 2, cx + 2, cy + 5, colour)
        cv.fill(cx - 6, cy - 2, cx + 2, cy - 1, colour)


def in_disc(x, y, w, h):
    """Whether pixel (x, y) of a w x h box lies in the disc the box holds."""
    rx, ry = w / 2.0, h / 2.0
    return ((x + 0.5 - rx) / rx) ** 2 + ((y + 0.5 - ry) / ry) ** 2 <= 1.0


def draw_disc(cv, rect, face, border):
    x0, y0, x1, y1 = rect
    w, h = x1 - x0, y1 - y0
    for y in range(h):
        for x in range(w):
            if in_disc(x, y, w, h):
                edge = not (in_disc(x - 1, y, w, h) and in_disc(x + 1, y, w, h) and
                            in_disc(x, y - 1, w, h) and in_disc(x, y + 1, w, h))
                cv.dot(x0 + x, y0 + y, border if edge else face)


def draw_face(cv, win, ctl, state):
    x0, y0, x1, y1 = control_rect(win, ctl)
    kind = ctl["type"]
    if ctl["keys"].get("IsVisible") == 0:
        return  # a control made hidden leaves no face behind it
    in_band = isinstance(ctl["rect"], str) or ctl["keys"].get("glyph")
    if kind == "STATIC":
        if ctl["keys"].get("video"):
            cv.fill(x0, y0, x1, y1, (16, 16, 24))
        return
    if in_band:
        face, border = TITLE_BUTTON[state]
        cv.fill(x0, y0, x1, y1, face)
        cv.frame(x0, y0, x1, y1, border)
        draw_glyph(cv, (x0, y0, x1, y1), ctl["keys"].get("glyph", ""), border)
        return
    if ctl["keys"].get("round"):
        draw_disc(cv, (x0, y0, x1, y1), BUTTON[state][0], BUTTON[state][1])
        return
    if kind == "SPIN":
        # Two arrow buttons: above each other (up, down), or side by side (left, right).
        face, border = BUTTON[state]
        vertical = str(ctl["keys"].get("IsVertical", "0")) == "1"
        if vertical:
            mid = (y0 + y1) // 2
            halves = ((x0, y0, x1, mid), (x0, mid, x1, y1))
        else:
            mid = (x0 + x1) // 2
            halves = ((x0, y0, mid, y1), (mid, y0, x1, y1))
        for i, (a0, b0, a1, b1) in enumerate(halves):
            cv.fill(a0, b0, a1, b1, face)
            cv.frame(a0, b0, a1, b1, border)
            cx, cy = (a0 + a1) // 2, (b0 + b1) // 2
            for d in range(3):
                if vertical:
                    y = cy - 1 + d if i == 0 else cy + 1 - d
                    cv.fill(cx - d, y, cx + d + 1, y + 1, border)
                else:
                    x = cx - 1 + d if i == 0 else cx + 1 - d
                    cv.fill(x, cy - d, x + 1, cy + d + 1, border)
    elif kind == "PUSHBUTTON":
        face, border = BUTTON[state]
        cv.fill(x0, y0, x1, y1, face)
        cv.frame(x0, y0, x1, y1, border)
        cv.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, WHITE if state != 2 else border)
    elif kind in ("CHECK", "RADIO"):
        face, border = BUTTON[state]
        box = min(13, y1 - y0 - 2)
        by = y0 + (y1 - y0 - box) // 2
        if kind == "RADIO":
            # A radio button's box is round, a check box's square.
            draw_disc(cv, (x0 + 2, by, x0 + 2 + box, by + box), WHITE if state != 3 else face, border)
        else:
            cv.fill(x0 + 2, by, x0 + 2 + box, by + box, WHITE if state != 3 else face)
            cv.frame(x0 + 2, by, x0 + 2 + box, by + box, border)
        if state == 1:
            cv.frame(x0, y0, x1, y1, (200, 216, 240))
    elif kind in ("EDIT", "RICHEDIT", "COMBOBOX", "HOTKEY", "IPADDRESS", "LISTCTRL", "TREECTRL",
                  "TREELIST", "HTMLCTRL", "THUMBNAIL"):
        face, border = FIELD[state]
        cv.fill(x0, y0, x1, y1, face)
        cv.frame(x0, y0, x1, y1, border)
        if kind == "COMBOBOX":
            bface, bborder = BUTTON[state]
            bw = int(ctl["keys"].get("BtnWidth", "16"))
            cv.fill(x1 - bw - 1, y0 + 1, x1 - 1, y1 - 1, bface)
            cx, cy = x1 - 1 - (bw + 1) // 2, (y0 + y1) // 2
            for i in range(4):
                cv.fill(cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i, bborder)
    elif kind in ("PROGRESS", "SLIDER", "SLIDEREX", "SCROLLBAREX"):
        face, border = FIELD[state]
        mid = (y0 + y1) // 2
        if kind == "PROGRESS" or kind == "SCROLLBAREX":
            cv.fill(x0, y0, x1, y1, face)
            cv.frame(x0, y0, x1, y1, border)
        elif kind == "SLIDEREX":
            # The self-drawn slider cuts its channel from the normal background, its mark (the
            # channel filled up to the thumb) from the highlighted one, the disabled mark from the
            # selected one and the disabled channel from the disabled one.
            face, border = SLIDER_CHANNEL[state]
            cv.fill(x0, mid - 2, x1, mid + 2, face)
            cv.frame(x0, mid - 2, x1, mid + 2, border)
        else:
            cv.fill(x0, mid - 2, x1, mid + 2, face)
            cv.frame(x0, mid - 2, x1, mid + 2, border)


def shape_corners(cv):
    # Rounded corners in the mask colour: 4 pixels deep.
    for i, depth in enumerate((4, 2, 1, 1)):
        for (x0, x1) in ((0, depth), (cv.w - depth, cv.w)):
            cv.fill(x0, i, x1, i + 1, MAGENTA)
            cv.fill(x0, cv.h - 1 - i, x1, cv.h - i, MAGENTA)


def resize_point(win):
    """A column and a row that no control crosses, away from the title band and the corners."""
    rects = [control_rect(win, c) for c in win["controls"]]

    def free(lo, hi, spans, prefer):
        best = None
        for v in range(lo, hi):
            if any(a <= v < b for a, b in spans):
                continue
            if best is None or abs(v - prefer) < abs(best - prefer):
                best = v
        return best if best is not None else prefer

    x = free(8, win["w"] - 8, [(r[0], r[2]) for r in rects], win["w"] // 2)
    y = free(TITLE_BAND + 2, win["h"] - 8, [(r[1], r[3]) for r in rects], win["h"] // 2)
    return x, y


def checked_images(win, canvases):
    """The four checked looks of each check box and radio button of the window, cut from the
    window's state backgrounds with the mark drawn in the box; returns {control: {state: bmp}}.
    The factory cuts only the unchecked looks from the backgrounds: without these a checked
    box would have no picture at all. The title band's maximise box, checked while its window is
    maximised, shows the restore sign on its button face."""
    out = {}
    for ctl in win["controls"]:
        if ctl["type"] == "CHECK" and ctl["keys"].get("glyph") == "max":
            x0, y0, x1, y1 = control_rect(win, ctl)
            looks = {}
            for state in range(4):
                face, border = TITLE_BUTTON[state]
                cv = Canvas(x1 - x0, y1 - y0, face)
                cv.frame(0, 0, x1 - x0, y1 - y0, border)
                draw_glyph(cv, (0, 0, x1 - x0, y1 - y0), "restore", border, face)
                looks[STATE_NAMES[state]] = cv.bmp()
            out[id(ctl)] = looks
            continue
        if ctl["type"] not in ("CHECK", "RADIO") or isinstance(ctl["rect"], str) or ctl["keys"].get("glyph"):
            continue
        x0, y0, x1, y1 = control_rect(win, ctl)
        box = min(13, y1 - y0 - 2)
        by = (y1 - y0 - box) // 2
        looks = {}
        for state in range(4):
            src = canvases[state]
            cv = Canvas(x1 - x0, y1 - y0, PANEL)
            for y in range(y1 - y0):
                cv.rows[y][:] = src.rows[y0 + y][x0 * 3:x1 * 3]
            mark = TITLE if state != 3 else BUTTON[3][1]
            if ctl["type"] == "CHECK":
                cv.fill(5, by + 3, 2 + box - 3, by + box - 3, mark)
            else:
                draw_disc(cv, (6, by + 4, 2 + box - 4, by + box - 4), mark, mark)
            looks[STATE_NAMES[state]] = cv.bmp()
        out[id(ctl)] = looks
    return out


def window_canvas(win, state, skip=()):
    """One state background as a canvas, without the faces of the controls in `skip`."""
    cv = Canvas(win["w"], win["h"], PANEL)
    cv.fill(0, 0, win["w"], TITLE_BAND, TITLE if state != 3 else (120, 130, 150))
    cv.fill(0, TITLE_BAND - 2, win["w"], TITLE_BAND, TITLE_LIGHT)
    cv.frame(0, 0, win["w"], win["h"], FRAME)
    for ctl in win["controls"]:
        if ctl["id"] not in skip:
            draw_face(cv, win, ctl, state)
    if win["shaped"]:
        shape_corners(cv)
    return cv


def window_canvases(win):
    """Four state backgrounds as canvases."""
    return [window_canvas(win, state) for state in range(4)]


def separate_images():
    imgs = {}
    for i, st in enumerate(STATE_NAMES):
        face, border = BUTTON[i]
        cv = Canvas(11, 18, MAGENTA)  # slider thumb, magenta is transparent
        cv.fill(1, 0, 10, 18, face)
        cv.frame(1, 0, 10, 18, border)
        imgs["ctl_thumb_%s.bmp" % st.lower()] = cv.bmp()
        cv = Canvas(60, 22, face)  # list header item
        cv.frame(0, 0, 60, 22, border)
        imgs["ctl_header_%s.bmp" % st.lower()] = cv.bmp()
        # Scroll bar groove with both arrow buttons, 15 pixels each as the bar's arrows are: the up
        # arrow at (0, 0), the down arrow at (0, 75); the rows next to them are groove.
        cv = Canvas(16, 90, FIELD[i][0])
        cv.frame(0, 0, 16, 90, FIELD[i][1])
        for y0 in (0, 75):
            cv.fill(0, y0, 16, y0 + 15, face)
            cv.frame(0, y0, 16, y0 + 15, border)
        for k in range(4):  # the arrow heads, 7 pixels wide at their base
            cv.fill(8 - 1 - k, 5 + k, 8 + k, 6 + k, border)
            cv.fill(8 - 1 - k, 84 - k, 8 + k, 85 - k, border)
        imgs["ctl_sb_groove_%s.bmp" % st.lower()] = cv.bmp()
        cv = Canvas(16, 24, face)  # scroll bar thumb
        cv.frame(0, 0, 16, 24, border)
        imgs["ctl_sb_thumb_%s.bmp" % st.lower()] = cv.bmp()
        cv = Canvas(100, 120, WHITE if i != 2 else (196, 216, 244))  # thumbnail cell
        cv.frame(0, 0, 100, 120, border)
        imgs["ctl_thm_%s.bmp" % st.lower()] = cv.bmp()
    cv = Canvas(2, 22, FRAME)
    imgs["ctl_header_sep.bmp"] = cv.bmp()
    # The progress bar's fill: as high as the level meter's client area, lighter at the top (a
    # vertical bar takes the top row).
    cv = Canvas(24, 10, (64, 168, 88))
    for y, colour in enumerate(((150, 220, 160), (120, 206, 136), (96, 192, 112))):
        cv.fill(0, y, 24, y + 1, colour)
    cv.fill(0, 9, 24, 10, (40, 128, 60))
    imgs["ctl_progress_bar.bmp"] = cv.bmp()
    imgs.update(split_toggle_images())
    return imgs


def act_emotion_images():
    """The action-emoticon picker's own images: the page backgrounds (page 1: four rows of four
    small cells, 109 x 29, and two rows of two wide ones, 219 x 29; later pages: six rows of two
    wide cells; all from (5, 29) with one-pixel lines between them), the hovered cell's
    "Selected.bmp" and the 7 x 7 delete button "Close_N/H/S/D.bmp"."""
    win = next(w for w in WINDOWS if w["id"] == 1193)
    grid, cell = (214, 190, 222), (255, 244, 255)
    imgs = {}
    for page, rows in ((1, [4] * 4 + [2] * 2), (2, [2] * 6)):
        cv = window_canvases(win)[0]
        top = 29
        for columns in rows:
            width = 109 if columns == 4 else 219
            for col in range(columns):
                x = 5 + col * (width + 1)
                cv.fill(x, top, x + width + 2, top + 31, grid)
                cv.fill(x + 1, top + 1, x + 1 + width, top + 30, cell)
            top += 30
        imgs["IDW_WND_ACT_EMOTION_%d.bmp" % page] = cv.bmp()
    cv = Canvas(219, 29, (220, 234, 252))
    cv.frame(0, 0, 219, 29, (58, 118, 204))
    imgs["Selected.bmp"] = cv.bmp()
    for st, back, mark in (("N", cell, (128, 128, 128)), ("H", cell, (220, 40, 40)),
                           ("S", (240, 200, 200), (160, 20, 20)), ("D", cell, (200, 200, 200))):
        cv = Canvas(7, 7, back)
        for k in range(7):
            cv.dot(k, k, mark)
            cv.dot(6 - k, k, mark)
        imgs["Close_%s.bmp" % st] = cv.bmp()
    return imgs


def split_toggle_images():
    """The lobby splitter's toggle (5 x 81): an arrow pointing left while the navigation pane is
    open (it collapses it), pointing right on the checked images (it opens it again)."""
    imgs = {}
    for checked, suffix in ((False, ""), (True, "_B")):
        for i in range(4):
            face, border = BUTTON[i]
            cv = Canvas(5, 81, face)
            cv.frame(0, 0, 5, 81, border)
            for row in range(5):
                half = 2 - abs(row - 2)
                x = (1 + half) if not checked else (3 - half)
                cv.dot(x, 38 + row, TITLE if i != 3 else border)
            imgs["IDB_BTN_SPLIT%s_%d.bmp" % (suffix, i)] = cv.bmp()
    return imgs


def gallery_images():
    """The gallery's image-mode bitmaps: state images side by side or one file each, and a mask."""
    imgs = {}
    w, h = 90, 26
    combined = Canvas(w * 4, h, MAGENTA)
    for i, st in enumerate(STATE_NAMES):
        face, border = BUTTON[i]
        one = Canvas(w, h, face)
        one.frame(0, 0, w, h, border)
        one.fill(2, h - 4, w - 2, h - 2, TITLE_LIGHT if i != 3 else border)
        imgs["ctl_btn_%s.bmp" % st.lower()] = one.bmp()
        combined.fill(i * w, 0, (i + 1) * w, h, TITLE_BUTTON[i][0])
        combined.frame(i * w, 0, (i + 1) * w, h, TITLE_BUTTON[i][1])
    imgs["ctl_btn_combined.bmp"] = combined.bmp()
    w, h = 110, 22
    check8 = Canvas(w * 8, h, PANEL)
    for i in range(8):
        st = STATE_NAMES[i % 4]
        face, border = BUTTON[i % 4]
        one = Canvas(w, h, PANEL)
        for cv, x in ((one, 0), (check8, i * w)):
            cv.fill(x + 2, 4, x + 16, 18, WHITE if i % 4 != 3 else face)
            cv.frame(x + 2, 4, x + 16, 18, border)
            if i >= 4:
                cv.fill(x + 5, 7, x + 13, 15, TITLE if i % 4 != 3 else border)
        imgs["ctl_chk_%s%s.bmp" % ("c" if i >= 4 else "", st.lower())] = one.bmp()
    imgs["ctl_check_combined.bmp"] = check8.bmp()
    static2 = Canvas(300, 20, PANEL)
    static2.fill(0, 0, 150, 20, (250, 236, 200))
    static2.fill(150, 0, 300, 20, (214, 214, 214))
    imgs["ctl_static_combined.bmp"] = static2.bmp()
    for st, colour in (("n", (255, 250, 232)), ("d", (232, 232, 232))):
        edit = Canvas(160, 24, colour)
        edit.frame(0, 0, 160, 24, FIELD[0][1] if st == "n" else FIELD[3][1])
        imgs["ctl_edit_%s.bmp" % st] = edit.bmp()
    mask = Canvas(40, 40, MAGENTA)
    for y in range(40):
        for x in range(40):
            if in_disc(x, y, 40, 40):
                mask.dot(x, y, WHITE)
    imgs["ctl_round_mask.bmp"] = mask.bmp()
    return imgs


def control_suffix(win, ctl):
    if ctl["name"]:
        return suffix_of(ctl["name"])
    labels = [c for c in win["controls"] if not c["name"]]
    return "Label%d" % (labels.index(ctl) + 1)


def control_lines(win, ctl):
    x0, y0, x1, y1 = control_rect(win, ctl)
    kind = ctl["type"]
    lines = ["[%s_%s]" % (win["name"], control_suffix(win, ctl)), "Type=" + kind]
    if ctl["name"]:
        lines.append("IDs=" + ctl["name"])
    lines.append("Rect=%d,%d,%d,%d" % (x0, y0, x1, y1))
    keys = dict(ctl["keys"])
    keys.pop("glyph", None)
    keys.pop("video", None)
    keys.pop("round", None)
    if kind in ("PUSHBUTTON", "CHECK", "RADIO", "STATIC"):
        lines.append("Caption=" + ctl["caption"])
        keys.setdefault("FontN", FONT_TEXT)
        keys.setdefault("ColorN", 0)
        keys.setdefault("IsDSameNColor", 0)
        keys.setdefault("ColorD", 0x808080)
        if kind != "STATIC":
            keys.setdefault("HorAlignMode", "CENTER" if kind == "PUSHBUTTON" else "LEFT")
            keys.setdefault("VerAlignMode", "CENTER")
            keys.setdefault("IsTabStop", 1)
        else:
            keys.setdefault("VerAlignMode", "CENTER")
    elif kind in ("EDIT", "RICHEDIT", "COMBOBOX", "PROGRESS", "HOTKEY", "IPADDRESS", "TREECTRL"):
        keys.setdefault("FontN", FONT_TEXT)
    if kind in ("CHECK", "RADIO") and ctl["caption"]:
        keys.setdefault("HorAlig", "18")
    for k, v in keys.items():
        lines.append("%s=%s" % (k, v))
    return lines


def window_lines(win, files):
    lines = ["[%s]" % win["name"], "Type=window", "IDs=" + win["name"]]
    for st in STATE_NAMES:
        lines.append("Bk%s=%s" % (st, files[st]))
    if win["shaped"]:
        lines += ["IsUseMaskColor=1", "RValue=255", "GValue=0", "BValue=255"]
    if win["resize"]:
        px, py = win["point"] or resize_point(win)
        lines += ["IsResizing=1", "ResizingPtX=%d" % px, "ResizingPtY=%d" % py]
    return lines


def bitmap_names(win):
    if win["name"] == "IDW_WND_VIDEO":
        # The names start-up moves into the skin folder from "resource\image\".
        return {"N": "IDW_WND_VIDEO_N.bmp", "H": "IDW_WND_VIDEO_H.bmp", "S": "IDW_WND_VIDEO_S.bmp",
                "D": "IDW_WND_VIDEO_D.bmp"}
    return {st: "%s_%s.bmp" % (win["name"], st) for st in STATE_NAMES}


def check_table(windows):
    names, values = {}, {}
    for w in windows:
        assert "_" in w["name"] and w["name"] not in names, w["name"]
        names[w["name"]] = w["id"]
        assert w["id"] not in values, "window id %d twice" % w["id"]
        values[w["id"]] = w["name"]
    controls = {}
    for w in windows:
        seen = set()
        for c in w["controls"]:
            suffix = control_suffix(w, c)
            assert "_" not in suffix and suffix not in seen, (w["name"], suffix)
            seen.add(suffix)
            if not c["name"]:
                continue
            if c["name"] in controls:
                assert controls[c["name"]] == c["id"], "%s has two values" % c["name"]
            controls[c["name"]] = c["id"]
    by_value = {}
    for n, v in controls.items():
        assert v not in by_value, "value %d has two names: %s, %s" % (v, by_value[v], n)
        assert n not in names, n
        by_value[v] = n
    return names, by_value


def build_skin(out_dir, windows, extra_images):
    win_names, control_by_value = check_table(windows)
    skin = ["", "[Settings]", "LogPixelsX=96", "LogPixelsY=96"]
    for w in windows:
        files = bitmap_names(w)
        canvases = window_canvases(w)
        for i, cv in enumerate(canvases):
            write_bytes(os.path.join(out_dir, files[STATE_NAMES[i]]), cv.bmp())
        checked = checked_images(w, canvases)
        skin.append("")
        skin += window_lines(w, files)
        if w.get("moving"):
            plain = "%s_No.bmp" % w["name"]
            write_bytes(os.path.join(out_dir, plain), window_canvas(w, 0, w["moving"]).bmp())
            skin.append("BkNo=%s" % plain)
        for c in w["controls"]:
            lines = control_lines(w, c)
            if id(c) in checked and not c["keys"].get("IsSpecifyImages"):
                for st, data in checked[id(c)].items():
                    name = "%s_%s_C%s.bmp" % (w["name"], control_suffix(w, c), st)
                    write_bytes(os.path.join(out_dir, name), data)
                    lines.append("BKC%s=%s" % (st, name))
            skin += lines
    for name, data in extra_images.items():
        write_bytes(os.path.join(out_dir, name), data)
    text = "\r\n".join(skin) + "\r\n"
    write_bytes(os.path.join(out_dir, "main.skin"), b"\xff\xfe" + text.encode("utf-16-le"), False)

    header = ["// Identifiers of the skin's windows and controls. Window ids come first: a lookup",
              "// by value finds the first name, and each value has one name."]
    for w in sorted(windows, key=lambda w: w["id"]):
        header.append("#define %s %d" % (w["name"], w["id"]))
    for v in sorted(control_by_value):
        header.append("#define %s %d" % (control_by_value[v], v))
    write_bytes(os.path.join(out_dir, "Resource.h"), ("\r\n".join(header) + "\r\n").encode("ascii"), False)


def build_colors(path):
    lines = ["[WNDCOLOR]"] + ["%s=%d" % (k, v) for k, v in WNDCOLOR]
    assert len(WNDCOLOR) == 23
    write_bytes(path, ("\r\n".join(lines) + "\r\n").encode("ascii"), False)


# ---------------------------------------------------------------------------------------------
# The page a browser pane shows while its page loads: the skin's panel and title colours, a small
# progress bar, the text "正在加载…". UTF-8, no script (browser panes may run with page script
# off), no outside resource.

def css_colour(rgb):
    return "#%02x%02x%02x" % rgb


def build_loading_page(path):
    page = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>正在加载…</title>
<style>
html, body { margin: 0; height: 100%%; background: %(panel)s; overflow: hidden; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center;
       font: 12px "SimSun", "Noto Sans CJK SC", sans-serif; color: %(title)s; }
.bar { width: 96px; height: 6px; margin-bottom: 8px; border: 1px solid %(frame)s; background: %(white)s; }
.bar div { width: 40%%; height: 100%%; background: %(light)s; }
</style>
</head>
<body>
<div class="bar"><div></div></div>
<p>正在加载…</p>
</body>
</html>
""" % {"panel": css_colour(PANEL), "title": css_colour(TITLE), "frame": css_colour(FRAME),
         "white": css_colour(WHITE), "light": css_colour(TITLE_LIGHT)}
    write_bytes(path, page.replace("\n", "\r\n").encode("utf-8"), False)


def build_check_pages(folder):
    colours = {"panel": css_colour(PANEL), "title": css_colour(TITLE), "frame": css_colour(FRAME),
               "white": css_colour(WHITE), "light": css_colour(TITLE_LIGHT)}
    style = """html, body { margin: 0; height: 100%%; background: %(panel)s; overflow: hidden; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center;
       font: 12px "SimSun", "Noto Sans CJK SC", sans-serif; color: %(title)s; }""" % colours
    coming = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>正在检查资源</title>
<style>
%(style)s
.bar { width: 160px; height: 6px; margin-bottom: 10px; border: 1px solid %(frame)s; background: %(white)s; }
.bar div { width: 60%%; height: 100%%; background: %(light)s; }
</style>
</head>
<body>
<div class="bar"><div></div></div>
<p>正在检查资源，请稍后…</p>
</body>
</html>
""" % dict(colours, style=style)
    write_bytes(os.path.join(folder, "coming.htm"), coming.replace("\n", "\r\n").encode("utf-8"), False)
    logo = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Tolve视频社区</title>
<style>
%(style)s
h1 { margin: 0; font-size: 22px; letter-spacing: 2px; }
</style>
</head>
<body>
<h1>Tolve视频社区</h1>
</body>
</html>
""" % {"style": style}
    logo_path = os.path.join(folder, "loginlogo.htm")
    if not os.path.exists(logo_path):
        write_bytes(logo_path, logo.replace("\n", "\r\n").encode("utf-8"), False)


# ---------------------------------------------------------------------------------------------
# The room's user list: its header pictures (skin folder), the strip of state icons and the
# birthday cake (program folder, skins/ui/ICOS). Icon cells are 16 x 16 on magenta, which the
# list leaves out.

USER_STATE_COLOURS = {1: (40, 160, 70), 2: (50, 110, 210), 3: (230, 140, 30), 4: (170, 60, 190),
                      6: (120, 120, 120)}


def user_list_header_images():
    imgs = {}
    cv = Canvas(60, 20, (226, 234, 246))
    cv.fill(0, 10, 60, 20, (210, 222, 240))
    cv.fill(0, 19, 60, 20, (150, 168, 200))
    imgs["IDB_USERLIST_HEADER.bmp"] = cv.bmp()
    cv = Canvas(2, 20, (226, 234, 246))
    cv.fill(0, 3, 1, 17, (150, 168, 200))
    cv.fill(1, 3, 2, 17, WHITE)
    imgs["IDB_USERLIST_HEADER_SEP.bmp"] = cv.bmp()
    return imgs


def draw_microphone(cv, x0, colour):
    cv.fill(x0 + 6, 2, x0 + 10, 10, colour)   # the head
    cv.fill(x0 + 5, 3, x0 + 11, 9, colour)
    cv.fill(x0 + 4, 8, x0 + 5, 11, colour)    # the cradle
    cv.fill(x0 + 11, 8, x0 + 12, 11, colour)
    cv.fill(x0 + 5, 11, x0 + 11, 12, colour)
    cv.fill(x0 + 7, 12, x0 + 9, 14, colour)   # the stand
    cv.fill(x0 + 5, 14, x0 + 11, 15, colour)


def user_state_strip():
    """Seven 16 x 16 cells: 1 public, 2 private, 3 friend microphone, 4 friend chat, 6 the
    microphone group; cells 0 and 5 stay empty."""
    cv = Canvas(16 * 7, 16, MAGENTA)
    for state, colour in USER_STATE_COLOURS.items():
        x0 = 16 * state
        if state == 4:  # two speech bubbles
            cv.fill(x0 + 1, 2, x0 + 10, 8, colour)
            cv.fill(x0 + 3, 8, x0 + 5, 10, colour)
            cv.fill(x0 + 6, 7, x0 + 15, 13, colour)
            cv.fill(x0 + 11, 13, x0 + 13, 15, colour)
            cv.fill(x0 + 7, 8, x0 + 14, 12, WHITE)
        else:
            draw_microphone(cv, x0, colour)
    return cv.bmp()


def birthday_cake():
    cv = Canvas(16, 16, MAGENTA)
    cv.fill(2, 9, 14, 15, (200, 120, 60))     # the cake
    cv.fill(2, 9, 14, 11, (250, 240, 230))    # the icing
    for x in (4, 8, 12):
        cv.fill(x - 1, 4, x, 9, (230, 60, 90))  # the candles
        cv.dot(x - 1, 2, (255, 200, 0))
        cv.dot(x - 1, 3, (255, 160, 0))
    return cv.bmp()


def build_user_list_icons(folder):
    write_bytes(os.path.join(folder, "ImgsControl.bmp"), user_state_strip())
    write_bytes(os.path.join(folder, "IDB_ICO_BIRTHDAY_CAKE.bmp"), birthday_cake())


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="the run folder (beside the executable)")
    args = ap.parse_args(argv)
    imgs = separate_images()
    imgs.update(act_emotion_images())
    imgs.update(user_list_header_images())
    assert len(WINDOWS) == 36
    build_skin(os.path.join(args.out, "Skins", "Orma"), WINDOWS, imgs)
    build_skin(os.path.join(args.out, "skin-gallery", "Skins", "Orma"), GALLERY, {**imgs, **gallery_images()})
    build_colors(os.path.join(args.out, "skins", "color.ini"))
    build_loading_page(os.path.join(args.out, "skins", "ui", "loading.htm"))
    build_check_pages(os.path.join(args.out, "skins", "ui"))
    build_user_list_icons(os.path.join(args.out, "skins", "ui", "ICOS"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
