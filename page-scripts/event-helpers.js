// Pure helpers of the event script. They touch no page state, so tests can run them outside a
// page (tests/page-scripts). The build places this text inside the event script's own scope.

const DOWNLOAD_EXTENSIONS = [
  '3gp', '7z', 'ai', 'apk', 'avi', 'bmp', 'csv', 'dmg', 'doc', 'docx', 'fla', 'flv', 'gif', 'gz',
  'gzip', 'ico', 'iso', 'indd', 'jar', 'jpeg', 'jpg', 'm3u8', 'mov', 'mp3', 'mp4', 'mpa', 'mpg',
  'mpeg', 'msi', 'odt', 'ogg', 'ogv', 'pdf', 'png', 'ppt', 'pptx', 'psd', 'rar', 'raw', 'rss',
  'svg', 'swf', 'tar', 'tif', 'tiff', 'ts', 'txt', 'wav', 'webm', 'webp', 'wma', 'wmv', 'xls',
  'xlsx', 'xml', 'zip',
];
const DOWNLOAD_ADDRESS = new RegExp('\\.(' + DOWNLOAD_EXTENSIONS.join('|') + ')$', 'i');

const ZOOM_STEP = 10;
const ZOOM_MIN = 30;
const ZOOM_MAX = 200;

// The whole address counts, query and fragment included: "a.pdf?x=1" is no file.
function isDownloadLink(url) {
  return DOWNLOAD_ADDRESS.test(url);
}

// Whether the address is a blob or data address: one the page made itself, whatever host it
// names (none, or the page's own). It never leads to another site.
function isPageMadeAddress(url) {
  return /^(blob|data):/i.test(url);
}

// The text after the last "/" of the address's path, still percent-encoded; empty when the
// path ends in "/". Throws on text that is no absolute address.
function fileNameFromAddress(url) {
  const path = new URL(url).pathname;
  return path.substring(path.lastIndexOf('/') + 1);
}

// Percent-escapes become their bytes; every other character stands for its UTF-8 bytes.
function percentDecode(text) {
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
}

// The bytes of a data address as an array of numbers, decoded as the address declares:
// base64 after a ";base64" marker, percent-decoding otherwise. The fragment is no part of the
// payload. Throws on a payload that is not valid base64 and on text that is no data address.
function dataUrlToBinary(dataUrl) {
  const address = new URL(dataUrl);
  if (address.protocol !== 'data:') throw new TypeError('not a data address');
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
}

// The zoom level one step in `direction` (+1 in, -1 out) from the stored level text, within
// 30% and 200%. Only the stored text's leading whole number counts ("110.5%" is 110); none
// stored, or a text without one (written by the page itself), counts as 100.
function steppedZoom(stored, direction) {
  const parsed = parseInt(stored || '100%', 10);
  const level = Number.isNaN(parsed) ? 100 : parsed;
  const next = direction > 0 ? Math.min(level + ZOOM_STEP, ZOOM_MAX) : Math.max(level - ZOOM_STEP, ZOOM_MIN);
  return next + '%';
}

// A window.open features text asking for a size, as sign-in pop-ups do.
function isSizedPopup(features) {
  return features.includes('width=') || features.includes('height=');
}
