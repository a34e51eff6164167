// The script of the browser's isolated world. It runs at the creation of every document, in every
// frame, before any script of the page, and the page's own script cannot see its objects (the
// world is the engine's application world; page script being off does not stop it).
//
// What it does:
// - Link activation (a click, a middle click, or the click the engine makes for Enter on a focused
//   link): a capturing listener on the window, the first listener of the document, finds the
//   link, reads its href attribute as written, prevents the default and reports the text. The
//   host answers "go" (the listener clicks the link once more and lets that click through, so
//   targets and frames behave as for any link) or "drop". "javascript:" links are left to the
//   engine, which runs them as the page's script or, with page script off, not at all; links to
//   a place in the same document ("#...") are left to the engine as well.
// - Page-started navigations to the program's schemes (script, forms, refresh): the navigation
//   API's "navigate" event gives the destination as the page wrote it; the listener cancels it and
//   reports it. What gets past it is refused by the host.
// - Only the top frame has the web channel to the host: other frames send their reports to the
//   top frame with postMessage, and get the answers back the same way.
// - The top document's options (scroll bars off) as a style sheet.
#include "platform/ui/web/web_internal.h"

#include <QFile>

namespace plat::ui::web::detail {
namespace {

const char kListener[] = R"JS(
(function () {
  'use strict';
  if (window.__ormaFrame) return;
  var XLINK = 'http://www.w3.org/1999/xlink';
  var PROGRAM = /^(%PROGRAM_SCHEMES%):/i;
  var isTop = window.top === window;
  var key = Math.random().toString(36).slice(2) + '.';
  var frame = { links: {}, texts: {}, sources: {}, next: 0, allow: null, bridge: null, queue: [], style: null };
  window.__ormaFrame = frame;

  function trim(s) { return s.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, ''); }

  function send(m) {
    if (frame.bridge) frame.bridge.navigate(m.kind, m.id, m.text, m.top);
    else frame.queue.push(m);
  }
  function report(kind, text, link, replacesTop) {
    var id = key + (frame.next++);
    if (link) { frame.links[id] = link; frame.texts[id] = text; }
    var m = { kind: kind, id: id, text: text, top: !!replacesTop };
    if (isTop) send(m);
    else window.top.postMessage({ __ormaUp: m }, '*');
  }
  if (isTop && typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      frame.bridge = channel.objects.ormaBrowser;
      frame.queue.splice(0).forEach(send);
    });
  }

  function linkOf(e) {
    var path = e.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var n = path[i];
      if (!n || n.nodeType !== 1) continue;
      if ((n.localName === 'a' || n.localName === 'area') &&
          (n.hasAttribute('href') || n.hasAttributeNS(XLINK, 'href'))) return n;
    }
    return null;
  }
  function targetOf(link) {
    var t = link.getAttribute('target');
    if (t === null) {
      var base = document.querySelector('base[target]');
      t = base ? base.getAttribute('target') : '';
    }
    return trim(t || '').toLowerCase();
  }
  // Whether following the link replaces the top document (a new window becomes that too).
  function replacesTop(link, newWindow) {
    if (newWindow) return true;
    var t = targetOf(link);
    if (t === '_blank' || t === '_top') return true;
    if (t === '' || t === '_self') return isTop;
    if (t === '_parent') return isTop || window.parent === window.top;
    return false;
  }
  function onActivate(e) {
    if (e.type === 'auxclick' && e.button !== 1) return;
    var link = linkOf(e);
    if (!link) return;
    if (frame.allow === link) { frame.allow = null; e.stopImmediatePropagation(); return; }
    var raw = link.getAttribute('href');
    if (raw === null) raw = link.getAttributeNS(XLINK, 'href');
    var href = trim(raw || '');
    var probe = href.replace(/[\t\n\r]/g, '');
    if (/^javascript:/i.test(probe) || probe.charAt(0) === '#') return;
    e.preventDefault();
    var text = href;
    if (!/^[A-Za-z][A-Za-z0-9+.\-]*:/.test(probe)) {
      try { text = new URL(href, document.baseURI).href; } catch (x) { text = href; }
    }
    var newWindow = e.type === 'auxclick';
    report(newWindow ? 'window' : 'link', text, link, replacesTop(link, newWindow));
  }
  window.addEventListener('click', onActivate, true);
  window.addEventListener('auxclick', onActivate, true);

  function go(id) {
    var link = frame.links[id], text = frame.texts[id];
    delete frame.links[id]; delete frame.texts[id];
    if (!link) return;
    if (link.isConnected) {
      frame.allow = link;
      try {
        if (typeof link.click === 'function') link.click();
        else link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }));
      } finally { frame.allow = null; }
    } else {
      location.href = text;
    }
  }
  function drop(id) { delete frame.links[id]; delete frame.texts[id]; }
  frame.answer = function (id, follow) {
    if (frame.links[id]) { if (follow) go(id); else drop(id); return; }
    var source = frame.sources[id];
    delete frame.sources[id];
    if (source) source.postMessage({ __ormaDown: { id: id, follow: !!follow } }, '*');
  };

  window.addEventListener('message', function (e) {
    var d = e.data;
    if (!d || typeof d !== 'object') return;
    if (isTop && d.__ormaUp) {
      e.stopImmediatePropagation();
      var m = d.__ormaUp;
      if (typeof m.id !== 'string' || typeof m.text !== 'string') return;
      if (m.kind !== 'page') frame.sources[m.id] = e.source;  // a link waits there for the answer
      send({ kind: String(m.kind), id: m.id, text: m.text, top: !!m.top });
    } else if (!isTop && d.__ormaDown && e.source === window.top) {
      e.stopImmediatePropagation();
      if (d.__ormaDown.follow) go(String(d.__ormaDown.id)); else drop(String(d.__ormaDown.id));
    }
  }, true);

  if (window.navigation && navigation.addEventListener) {
    navigation.addEventListener('navigate', function (e) {
      var url = e.destination && e.destination.url;
      if (!url || !PROGRAM.test(url) || !e.cancelable) return;
      e.preventDefault();
      report('page', url, null, isTop);
    });
  }

  frame.applyOptions = function (o) {
    if (!isTop) return;
    var css = '';
    if (o.scrollBars === false) {
      css += 'html, body { overflow: hidden !important; }\n' +
             '::-webkit-scrollbar { display: none !important; }\n';
    }
    if (!frame.style) {
      frame.style = document.createElement('style');
      frame.style.setAttribute('data-orma-options', '');
    }
    frame.style.textContent = css;
    var place = function () {
      var root = document.documentElement;
      if (!root) return false;
      if (frame.style.parentNode !== root) root.appendChild(frame.style);
      return true;
    };
    if (!place()) {
      new MutationObserver(function (records, observer) {
        if (place()) observer.disconnect();
      }).observe(document, { childList: true });
    }
  };
})();
)JS";

QString OptionsLiteral(const PageOptions& options)
{
    return QStringLiteral("{scrollBars: %1}")
        .arg(options.scrollBars ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

QString WebChannelClient()
{
    // The web channel's client script, as the web channel library ships it.
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString IsolatedWorldScript(const PageOptions& options)
{
    static const QString client = WebChannelClient();
    static const QString listener =
        QString::fromUtf8(kListener).replace(QStringLiteral("%PROGRAM_SCHEMES%"), ProgramSchemePattern());
    return client + listener + ApplyOptionsStatement(options);
}

QString ApplyOptionsStatement(const PageOptions& options)
{
    return QStringLiteral("\nwindow.__ormaFrame && window.__ormaFrame.applyOptions(%1);\n")
        .arg(OptionsLiteral(options));
}

}  // namespace plat::ui::web::detail
