// The table of links whose text must reach the parent exactly as the page wrote it, and the page
// that holds them (served by the web fixture: absolute links name its port).
#pragma once

#include "web_test_util.h"

#include <string>
#include <vector>

namespace webtest {

struct LinkCase {
    std::string id;
    std::string href;      // as written in the page
    std::string expected;  // what the parent must get
    bool cancel;           // the parent cancels it
};

inline std::vector<LinkCase> LinkTable(int port)
{
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    return {
        {"ormaid", "ormaid://12", "ormaid://12", true},
        {"vcx", "vcx://callid:0123abcd;caller:7", "vcx://callid:0123abcd;caller:7", true},
        {"tolvcb", "tolvcb://MTIzAbC+/xYz9=", "tolvcb://MTIzAbC+/xYz9=", true},
        {"tolgrp", "tolgrp://3", "tolgrp://3", true},
        {"flashgame", "flashgame://Z2FtZT1FZ2c7U2l6ZT0yMDA+Pw==", "flashgame://Z2FtZT1FZ2c7U2l6ZT0yMDA+Pw==", true},
        {"ahttp", "ahttp://127.0.0.1:" + std::to_string(port) + "/a?b=c",
         "ahttp://127.0.0.1:" + std::to_string(port) + "/a?b=c", true},
        {"ormap", "ormap:xyz", "ormap:xyz", true},
        {"relative", "sub/page.htm?x=1#f", origin + "/sub/page.htm?x=1#f", true},
        {"chinese", origin + "/搜索?q=%E4%BD%A0&w=你好", origin + "/搜索?q=%E4%BD%A0&w=你好", true},
        {"http", origin + "/next.htm", origin + "/next.htm", false},
    };
}

inline std::string LinkPage(int port)
{
    std::string page =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>links</title>"
        "<style>body{margin:8px;font:16px sans-serif} a{display:inline-block;margin:6px 0}</style></head><body>"
        "<p id='marker'>links</p>\n";
    for (const LinkCase& c : LinkTable(port)) {
        page += "<div><a id='" + c.id + "' href='" + c.href + "'>" + c.id + " 链接</a></div>\n";
    }
    return page + "</body></html>";
}

}  // namespace webtest
