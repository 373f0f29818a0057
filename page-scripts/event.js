// event page script: desktop behaviour inside the wrapped site. Keyboard shortcuts with a
// per-site zoom, the window drag strip, routing of link clicks to the system's default
// browser or to a native download, saving of blob and data links the page builds, sized
// pop-ups kept in the window, and a filter for input-method key presses.
// The top level only declares names; everything else waits for the parsed document.

const shortcuts = {
  ArrowUp: () => window.scrollTo(0, 0),
  ArrowDown: () => window.scrollTo(0, document.body.scrollHeight),
  '[': () => window.history.back(),
  ']': () => window.history.forward(),
  r: () => window.location.reload(),
  '-': () => zoomOut(),
  '=': () => zoomIn(),
  '+': () => zoomIn(),
  0: () => setZoom('100%'),
};

function setZoom(zoom) {
  document.documentElement.style.zoom = zoom;
  window.localStorage.setItem('htmlZoom', zoom);
}

// A stored level without a leading whole number (written by the page itself) counts as 100,
// so the shortcuts can always bring the zoom back.
function zoomCommon(zoomChange) {
  const level = parseInt(window.localStorage.getItem('htmlZoom') || '100%', 10);
  setZoom(zoomChange(Number.isNaN(level) ? 100 : level) + '%');
}

function zoomIn() {
  zoomCommon((level) => Math.min(level + 10, 200));
}

function zoomOut() {
  zoomCommon((level) => Math.max(level - 10, 30));
}

function handleShortcut(event) {
  const agent = navigator.userAgent.toLowerCase();
  const run = () => {
    if (Object.prototype.hasOwnProperty.call(shortcuts, event.key)) {
      event.preventDefault();
      shortcuts[event.key]();
    }
  };
  if ((agent.includes('windows') || agent.includes('linux')) && event.ctrlKey) run();
  if ((agent.includes('macintosh') || agent.includes('mac os x')) && event.metaKey) run();
}

function isDownloadLink(url) {
  const fileExtensions = [
    '3gp', '7z', 'ai', 'apk', 'avi', 'bmp', 'csv', 'dmg', 'doc', 'docx', 'fla', 'flv', 'gif', 'gz',
    'gzip', 'ico', 'iso', 'indd', 'jar', 'jpeg', 'jpg', 'm3u8', 'mov', 'mp3', 'mp4', 'mpa', 'mpg',
    'mpeg', 'msi', 'odt', 'ogg', 'ogv', 'pdf', 'png', 'ppt', 'pptx', 'psd', 'rar', 'raw', 'rss',
    'svg', 'swf', 'tar', 'tif', 'tiff', 'ts', 'txt', 'wav', 'webm', 'webp', 'wma', 'wmv', 'xls',
    'xlsx', 'xml', 'zip',
  ];
  const downloadLinkPattern = new RegExp('\\.(' + fileExtensions.join('|') + ')$', 'i');
  return downloadLinkPattern.test(url);
}

// Hosts on whose pages no link click becomes a native download, and hosts on whose pages
// every link to another host opens in the default browser. Filled in at build time.
var externalDownLoadLink = __EXTERNAL_DOWNLOAD_HOSTS__;
var externalTargetLink = __EXTERNAL_TARGET_HOSTS__;

function setDefaultZoom() {
  const htmlZoom = window.localStorage.getItem('htmlZoom');
  if (htmlZoom) setZoom(htmlZoom);
}

function getFilenameFromUrl(url) {
  const urlPath = new URL(url).pathname;
  return urlPath.substring(urlPath.lastIndexOf('/') + 1);
}

document.addEventListener('DOMContentLoaded', () => {
  // The shell's page-side bridge; the window facilities act on the window showing the page.
  const bridge = window.__zorvane;
  if (!bridge || !document.body) return;
  const { invoke, open: openOutside, startDragging, isFullscreen, setFullscreen } = bridge;

  // The native side reports its own outcome; a refused or failed request must not surface
  // on the page as an error.
  const quietly = (request) => {
    request().catch(() => {});
  };
  const handleExternalLink = (url) => quietly(() => openOutside(url));
  const handleDownloadLink = (url, filename) =>
    quietly(() => invoke('download_file', { params: { url, filename } }));

  const dragStrip = document.createElement('div');
  dragStrip.id = 'pack-top-dom';
  document.body.appendChild(dragStrip);
  const domEl = document.getElementById('pack-top-dom');
  domEl.addEventListener('touchstart', () => quietly(startDragging));
  domEl.addEventListener('mousedown', (e) => {
    e.preventDefault();
    if (e.buttons === 1 && e.detail !== 2) quietly(startDragging);
  });
  domEl.addEventListener('dblclick', () =>
    quietly(() => isFullscreen().then((fullscreen) => setFullscreen(!fullscreen))));

  document.addEventListener('keyup', handleShortcut);

  const detectAnchorElementClick = (e) => {
    const anchorElement = e.target instanceof Element ? e.target.closest('a') : null;
    if (!anchorElement || !anchorElement.href) return;
    const target = anchorElement.target;
    anchorElement.target = '_self';
    let hrefUrl;
    try {
      hrefUrl = new URL(anchorElement.href);
    } catch (error) {
      return;
    }
    const absoluteUrl = hrefUrl.href;
    const filename = anchorElement.download || getFilenameFromUrl(absoluteUrl);

    if (window.location.host !== hrefUrl.host &&
        (target === '_blank' || target === '_new' || externalTargetLink.includes(window.location.hostname))) {
      e.preventDefault();
      handleExternalLink(absoluteUrl);
      return;
    }

    const isDownload = anchorElement.download || e.metaKey || e.ctrlKey || isDownloadLink(absoluteUrl);
    if (isDownload && !externalDownLoadLink.includes(window.location.hostname) &&
        !absoluteUrl.startsWith('blob') && !absoluteUrl.startsWith('data')) {
      e.preventDefault();
      handleDownloadLink(absoluteUrl, filename);
    }
  };
  document.addEventListener('click', detectAnchorElementClick, true);

  // Objects stay recorded after the page revokes their address, so a link made for them can
  // still be saved.
  const blobToUrlCaches = new Map();
  window.blobToUrlCaches = blobToUrlCaches;
  const originalCreateObjectURL = URL.createObjectURL;
  URL.createObjectURL = function (object) {
    const url = originalCreateObjectURL.apply(URL, arguments);
    blobToUrlCaches.set(url, object);
    return url;
  };

  const convertBlobUrlToBinary = (blobUrl) =>
    new Promise((resolve) => resolve(blobToUrlCaches.get(blobUrl).arrayBuffer()))
      .then((buffer) => Array.from(new Uint8Array(buffer)));

  const downloadFromBlobUrl = (blobUrl, filename) =>
    convertBlobUrlToBinary(blobUrl)
      .then((binary) => quietly(() => invoke('download_file_by_binary', { params: { filename, binary } })))
      .catch(() => {});

  // Percent-escapes become their bytes; every other character stands for its UTF-8 bytes.
  const percentDecode = (text) => {
    const input = new TextEncoder().encode(text);
    const output = new Uint8Array(input.length);
    const isHex = (b) => (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x46) || (b >= 0x61 && b <= 0x66);
    let length = 0;
    for (let i = 0; i < input.length; i++) {
      if (input[i] === 0x25 && i + 2 < input.length && isHex(input[i + 1]) && isHex(input[i + 2])) {
        output[length++] = parseInt(String.fromCharCode(input[i + 1], input[i + 2]), 16);
        i += 2;
      } else {
        output[length++] = input[i];
      }
    }
    return output.subarray(0, length);
  };

  // The payload is decoded as the address itself declares: base64 after a ";base64" marker,
  // percent-decoding otherwise. The fragment is no part of the payload. Throws on a payload
  // that is not valid base64.
  const dataUrlToBinary = (dataUrl) => {
    const address = new URL(dataUrl);
    address.hash = '';
    const text = address.href;
    const comma = text.indexOf(',');
    if (comma < 0) throw new TypeError('a data address without a comma');
    const bytes = percentDecode(text.substring(comma + 1));
    if (!/;\s*base64\s*$/i.test(text.substring('data:'.length, comma))) return Array.from(bytes);
    let encoded = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      encoded += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    const decoded = atob(encoded);
    const binary = new Array(decoded.length);
    for (let i = 0; i < decoded.length; i++) binary[i] = decoded.charCodeAt(i);
    return binary;
  };

  function onCreatedLinkClick(e) {
    const url = this.href;
    let filename;
    let linkHost;
    try {
      filename = this.download || getFilenameFromUrl(url);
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
      quietly(() => invoke('download_file_by_binary', { params: { filename, binary } }));
    } else if (isDownloadLink(url) || linkHost !== window.location.host) {
      e.preventDefault();
      handleExternalLink(url);
    }
  }

  const originalCreateElement = document.createElement;
  document.createElement = function (tagName) {
    const element = originalCreateElement.apply(this, arguments);
    if (tagName === 'a') element.addEventListener('click', onCreatedLinkClick, true);
    return element;
  };

  // Sized pop-ups (sign-in flows) replace the page; other new windows go to the default
  // browser; the named sign-in pop-up is left to the web view. A call without an address
  // has nothing to open.
  const originalWindowOpen = window.open;
  window.open = function (url, name, specs) {
    const hasAddress = url !== undefined && url !== null && url !== '';
    const features = specs === undefined || specs === null ? '' : String(specs);
    if (hasAddress && name !== 'AppleAuthentication') {
      try {
        if (features.includes('height=') || features.includes('width=')) {
          window.location.href = url;
        } else {
          const baseUrl = window.location.origin + window.location.pathname;
          handleExternalLink(new URL(url, baseUrl).href);
        }
      } catch (error) {
        // an address that can't be resolved is left to the web view's own function
      }
    }
    return originalWindowOpen.call(window, url, name, specs);
  };

  try {
    setDefaultZoom();
  } catch (error) {
    console.log(error);
  }

  // A key press an input method is composing (such as the Enter that confirms it) must not
  // reach the page's own handlers.
  document.addEventListener('keydown', (e) => {
    if (e.keyCode === 229) e.stopPropagation();
  }, true);
});
