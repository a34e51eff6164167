// The script of a chat document's isolated world, run at the document's creation before anything
// of the page (page script is off in chat views anyway; this world runs either way, and the page
// cannot see its objects).
//
// What it does:
// - link activation (a click, a middle click, Enter on a focused link): a capturing listener on
//   the window finds the link, prevents the default (nothing is followed, no window opens) and
//   reports the href attribute as written, with whether the link lies in a member's line; a
//   "vcx:" link reports once, later clicks on it do nothing (the invitation's own script did
//   that);
// - the context menu: prevented, and reported with the link under the pointer (href and text)
//   and the point;
// - marquees stop while the pointer is over them and start again when it leaves;
// - the log operations the view sends in batches (__ormaChat.run): each line a DIV of its own
//   whose content is parsed inside it (insertAdjacentHTML "beforeend" on the DIV, so markup
//   cannot close it), raw HTML at the body's end, trimming and clearing DIVs, scrolling, the
//   selection's kind. Lines of members are remembered in a WeakSet of this world.
#include "platform/ui/web/chat_view_internal.h"
#include "platform/ui/web/web_internal.h"

namespace plat::ui::web::detail {
namespace {

const char kChatScript[] = R"JS(
(function () {
  'use strict';
  if (window.__ormaChat || window.top !== window) return;
  var WRAP_STYLE = 'WIDTH: 100%; WORD-WRAP: break-word';
  var members = new WeakSet();
  var used = new WeakSet();
  var chat = { bridge: null, queue: [] };
  window.__ormaChat = chat;

  function send(m) {
    if (chat.bridge) chat.bridge.report(m[0], m[1], m[2], m[3], m[4]);
    else chat.queue.push(m);
  }
  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      chat.bridge = channel.objects.ormaChatView;
      chat.queue.splice(0).forEach(send);
    });
  }

  function linkOf(e) {
    var path = e.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var n = path[i];
      if (n && n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') && n.hasAttribute('href')) return n;
    }
    return null;
  }
  function inMemberLine(node) {
    var body = document.body;
    while (node && node.parentNode && node.parentNode !== body) node = node.parentNode;
    return !!node && members.has(node);
  }
  function onActivate(e) {
    if (e.type === 'auxclick' && e.button !== 1) return;
    var link = linkOf(e);
    if (!link) return;
    e.preventDefault();
    var href = link.getAttribute('href') || '';
    if (/^[\t\n\f\r ]*vcx:/i.test(href)) {
      if (used.has(link)) return;
      used.add(link);
    }
    send(['link', href, inMemberLine(link) ? '1' : '0', '', '']);
  }
  window.addEventListener('click', onActivate, true);
  window.addEventListener('auxclick', onActivate, true);
  window.addEventListener('contextmenu', function (e) {
    e.preventDefault();
    var link = linkOf(e);
    send(['menu', link ? link.getAttribute('href') || '' : '', link ? link.textContent : '',
          String(Math.round(e.clientX)), String(Math.round(e.clientY))]);
  }, true);
  window.addEventListener('dragstart', function (e) { e.preventDefault(); }, true);

  function marqueeOf(node) {
    while (node && node.nodeType === 1) {
      if (node.localName === 'marquee') return node;
      node = node.parentNode;
    }
    return null;
  }
  document.addEventListener('mouseover', function (e) {
    var m = marqueeOf(e.target);
    if (m && !m.contains(e.relatedTarget) && m.stop) m.stop();
  }, true);
  document.addEventListener('mouseout', function (e) {
    var m = marqueeOf(e.target);
    if (m && !m.contains(e.relatedTarget) && m.start) m.start();
  }, true);

  function body() { return document.body || document.documentElement; }
  function lines() { return body().getElementsByTagName('div'); }
  var ops = {
    line: function (html, member) {
      var d = document.createElement('div');
      d.setAttribute('style', WRAP_STYLE);
      d.setAttribute('align', 'left');
      d.insertAdjacentHTML('beforeend', html);
      body().appendChild(d);
      if (member) members.add(d);
      return lines().length;
    },
    html: function (html) {
      body().insertAdjacentHTML('beforeend', html);
      return lines().length;
    },
    trim: function (atLeast, count) {
      var l = lines();
      if (l.length >= atLeast) {
        for (var i = 0; i < count && l.length; ++i) l[0].remove();
      }
      return l.length;
    },
    count: function () { return lines().length; },
    clear: function () {
      var l = lines();
      while (l.length) l[0].remove();
      return 0;
    },
    scroll: function (top) {
      var e = document.scrollingElement || document.body;
      e.scrollTop = top;
      if (document.body && document.body !== e) document.body.scrollTop = top;
      return Math.round(e.scrollTop);
    },
    selection: function () {
      var s = window.getSelection();
      return s && s.type === 'Range' && String(s).length > 0 ? 1 : 0;
    },
    flush: function () { return 0; }
  };
  chat.run = function (list) {
    var out = [];
    // Setting scrollTop lays the document out at once: of the scrolls of one batch only the last
    // runs, after the lines before it are in.
    var lastScroll = -1;
    for (var j = 0; j < list.length; ++j) if (list[j][0] === 'scroll') lastScroll = j;
    for (var i = 0; i < list.length; ++i) {
      var op = list[i];
      if (op[0] === 'scroll' && i !== lastScroll) {
        out.push(0);
        continue;
      }
      try {
        var v = ops[op[0]].apply(null, op.slice(1));
        out.push(v === undefined ? 0 : v);
      } catch (x) {
        out.push(null);
      }
    }
    return out;
  };
})();
)JS";

}  // namespace

QString ChatViewScript()
{
    static const QString script = WebChannelClient() + QString::fromUtf8(kChatScript);
    return script;
}

}  // namespace plat::ui::web::detail
