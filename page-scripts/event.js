// event page script: desktop behaviour inside the wrapped site. Keyboard shortcuts with a
// per-site zoom, the window drag strip, routing of link clicks to the system's default
// browser or to a native download, saving of blob and data links the page builds, window.open
// (sized pop-ups become windows of the application, others go to the default browser), and a
// filter for input-method key presses.
// Everything lives in this function's scope: the site's own scripts share the page's global
// scope and may declare any name. What needs the parsed document waits for it.
(function (bridgeProtocol) {
  'use strict';

  // @include event-helpers.js

  // Hosts on whose pages no link click becomes a native download, and hosts on whose pages
  // every link to another host opens in the default browser. Filled in at build time.
  const externalDownloadHosts = __EXTERNAL_DOWNLOAD_HOSTS__;
  const externalTargetHosts = __EXTERNAL_TARGET_HOSTS__;

  // @include bridge-client.js

  // The shell's page-side bridge, installed before any page script runs; the window
  // facilities act on the window showing the page.
  const bridge = bridgeOf(window, bridgeProtocol);
  if (!bridge) return;
  const facility = (name) => bridgeFunction(bridge, bridgeProtocol, name);
  const invoke = facility('invoke');
  const openWithDefaultHandler = facility('open');
  const startDragging = facility('start_dragging');
  const isFullscreen = facility('is_fullscreen');
  const setFullscreen = facility('set_fullscreen');
  const invokeCommand = (name, ...values) => invoke(name, commandArguments(bridgeProtocol, name, values));

  // The native side reports its own outcome; a refused or failed request must not surface on
  // the page as an error.
  const quietly = (request) => {
    request().catch(() => {});
  };
  const handleDownloadLink = (url, filename) =>
    quietly(() => invokeCommand('download_file', url, filename));

  // Whether the shell lets this frame hand addresses over (the bridge's own facilities): not
  // in a pop-up window nor on a site it does not admit. There, links and window.open are left
  // to the web view, which the shell routes itself. Until the answer comes, it may.
  let handsOver = true;
  isFullscreen().catch(() => {
    handsOver = false;
  });

  // One click, one open: a click's hand-over to the default browser waits until the click's
  // dispatch has ended, and is dropped when any listener of the click (one of ours, or the
  // site's own handler calling window.open) opened something meanwhile.
  let pendingHandOver = null;
  const handOver = (url) => quietly(() => openWithDefaultHandler(url));
  const handOverAfterClick = (url) => {
    if (pendingHandOver !== null) return;
    pendingHandOver = url;
    setTimeout(() => {
      const address = pendingHandOver;
      pendingHandOver = null;
      if (address !== null) handOver(address);
    }, 0);
  };

  // Sized pop-ups (sign-in flows) open as windows of the application that keep their
  // opener; other new windows go to the default browser. A call without an address (filled in
  // by the page later) and the named sign-in pop-up are left to the web view as well.
  // Replaced at once, so the page's own scripts never reach the original.
  const originalWindowOpen = window.open;
  window.open = function (url, name, features) {
    pendingHandOver = null;
    if (!handsOver) return originalWindowOpen.apply(window, arguments);
    const hasAddress = url !== undefined && url !== null && url !== '';
    const featureText = features === undefined || features === null ? '' : String(features);
    if (!hasAddress || name === 'AppleAuthentication' || isSizedPopup(featureText)) {
      return originalWindowOpen.apply(window, arguments);
    }
    let address;
    try {
      address = new URL(url, window.location.origin + window.location.pathname).href;
    } catch (error) {
      return null;  // nothing that can be opened
    }
    handOver(address);
    return null;
  };

  // The last key-down of each key, read once the key is released: by then every handler of
  // the key-down has run, also a page's own handler on window in the bubbling phase.
  const lastKeyDown = new Map();
  window.addEventListener('keydown', (e) => lastKeyDown.set(e.code || e.key, e), true);

  const setZoom = (zoom) => {
    document.documentElement.style.zoom = zoom;
    window.localStorage.setItem('htmlZoom', zoom);
  };
  const zoomBy = (direction) => setZoom(steppedZoom(window.localStorage.getItem('htmlZoom'), direction));

  const shortcuts = {
    ArrowUp: () => window.scrollTo(0, 0),
    ArrowDown: () => window.scrollTo(0, document.body.scrollHeight),
    '[': () => window.history.back(),
    ']': () => window.history.forward(),
    r: () => window.location.reload(),
    '-': () => zoomBy(-1),
    '=': () => zoomBy(1),
    '+': () => zoomBy(1),
    0: () => setZoom('100%'),
  };

  // Acts when the key is released while the platform's modifier is still held, unless the
  // page cancelled the key's key-down: then the page handles the shortcut itself. A key whose
  // key-down the page never saw was taken by the window (Ctrl+R on an error page), or pressed
  // before this page was there: not the page's shortcut.
  const handleShortcut = (event) => {
    const down = lastKeyDown.get(event.code || event.key);
    lastKeyDown.delete(event.code || event.key);
    if (!down || down.defaultPrevented) return;
    const agent = navigator.userAgent.toLowerCase();
    const run = () => {
      if (Object.prototype.hasOwnProperty.call(shortcuts, event.key)) {
        event.preventDefault();
        shortcuts[event.key]();
      }
    };
    if ((agent.includes('windows') || agent.includes('linux')) && event.ctrlKey) run();
    if ((agent.includes('macintosh') || agent.includes('mac os x')) && event.metaKey) run();
  };

  // Clicks the document's link routing acted on; a created link's own listener leaves them.
  const routedClicks = new WeakSet();

  const detectAnchorElementClick = (e) => {
    const anchorElement = e.target instanceof Element ? e.target.closest('a') : null;
    if (!anchorElement || !anchorElement.href) return;
    const target = anchorElement.target;
    let hrefUrl;
    try {
      hrefUrl = new URL(anchorElement.href);
    } catch (error) {
      anchorElement.target = '_self';
      return;
    }
    const absoluteUrl = hrefUrl.href;
    // A blob or data address is the page's own, never another host's, whatever the host lists
    // say: it is saved as the page made it, not handed over.
    const pageMade = isPageMadeAddress(absoluteUrl);
    const external = !pageMade && window.location.host !== hrefUrl.host &&
      (target === '_blank' || target === '_new' || externalTargetHosts.includes(window.location.hostname));
    if (external && !handsOver) return;  // the web view's new-window request, routed by the shell
    anchorElement.target = '_self';
    const filename = anchorElement.download || fileNameFromAddress(absoluteUrl);

    if (external) {
      e.preventDefault();
      routedClicks.add(e);
      handOverAfterClick(absoluteUrl);
      return;
    }

    const isDownload = anchorElement.download || e.metaKey || e.ctrlKey || isDownloadLink(absoluteUrl);
    if (isDownload && !externalDownloadHosts.includes(window.location.hostname) && !pageMade) {
      e.preventDefault();
      routedClicks.add(e);
      handleDownloadLink(absoluteUrl, filename);
    }
  };

  // Objects stay recorded after the page revokes their address, so a link made for them can
  // still be saved.
  const blobToUrlCaches = new Map();

  const downloadFromBlobUrl = (blobUrl, filename) =>
    new Promise((resolve) => resolve(blobToUrlCaches.get(blobUrl).arrayBuffer()))
      .then((buffer) => Array.from(new Uint8Array(buffer)))
      .then((binary) => quietly(() => invokeCommand('download_file_by_binary', filename, binary)))
      .catch(() => {});

  function onCreatedLinkClick(e) {
    if (routedClicks.has(e)) return;
    const url = this.href;
    let filename;
    let linkHost;
    try {
      filename = this.download || fileNameFromAddress(url);
      linkHost = new URL(url).host;
    } catch (error) {
      return;
    }
    // The web view would save such a link a second time, or show it in place of the page,
    // so the script's own save replaces the click's default action.
    if (blobToUrlCaches.has(url)) {
      e.preventDefault();
      downloadFromBlobUrl(url, filename);
    } else if (url.startsWith('data:')) {
      e.preventDefault();
      let binary;
      try {
        binary = dataUrlToBinary(url);
      } catch (error) {
        return;
      }
      quietly(() => invokeCommand('download_file_by_binary', filename, binary));
    } else if (handsOver && !isPageMadeAddress(url) && (isDownloadLink(url) || linkHost !== window.location.host)) {
      e.preventDefault();
      handOverAfterClick(url);
    }
  }

  document.addEventListener('DOMContentLoaded', () => {
    if (!document.body) return;

    const dragStrip = document.createElement('div');
    dragStrip.id = 'pack-top-dom';
    document.body.appendChild(dragStrip);
    dragStrip.addEventListener('touchstart', () => quietly(startDragging));
    dragStrip.addEventListener('mousedown', (e) => {
      e.preventDefault();
      if (e.buttons === 1 && e.detail !== 2) quietly(startDragging);
    });
    dragStrip.addEventListener('dblclick', () =>
      quietly(() => isFullscreen().then((fullscreen) => setFullscreen(!fullscreen))));

    document.addEventListener('keyup', handleShortcut);
    document.addEventListener('click', detectAnchorElementClick, true);

    const originalCreateObjectURL = URL.createObjectURL;
    URL.createObjectURL = function (object) {
      const url = originalCreateObjectURL.apply(URL, arguments);
      blobToUrlCaches.set(url, object);
      return url;
    };

    const originalCreateElement = document.createElement;
    document.createElement = function (tagName) {
      const element = originalCreateElement.apply(this, arguments);
      if (tagName === 'a') element.addEventListener('click', onCreatedLinkClick, true);
      return element;
    };

    try {
      const htmlZoom = window.localStorage.getItem('htmlZoom');
      if (htmlZoom) setZoom(htmlZoom);
    } catch (error) {
      console.log(error);
    }

    // A key press an input method is composing (such as the Enter that confirms it) must not
    // reach the page's own handlers.
    document.addEventListener('keydown', (e) => {
      if (e.keyCode === 229) e.stopPropagation();
    }, true);
  });
})(__BRIDGE_PROTOCOL__);
