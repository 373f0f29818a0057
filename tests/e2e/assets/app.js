(async () => {
  const seen = {
    href: location.href,
    charset: document.characterSet,
    content_type: document.contentType,
    styled: getComputedStyle(document.getElementById('styled')).color,
    text: document.body.innerText.includes('Ünïcödé'),
  };
  seen.json = await get('sub/data.json');
  const big = await get('big.txt');
  seen.big = {status: big.status, type: big.type, length: (big.text || '').length,
              last: (big.text || '').trimEnd().split('\n').pop()};
  seen.missing = await get('missing.txt');
  seen.folder = await get('sub/');
  seen.encoded_escape = await get('/sub%2f..%2f..%2fetc%2fpasswd');
  seen.dot_dot = await get('../../../../etc/passwd');
  try {
    seen.bridge = await window.__zorvane.isFullscreen();
  } catch (error) {
    seen.bridge = 'rejected: ' + error;
  }
  await report('asset', seen);
  // Next: a page of the wrapped site tries to reach the bundle.
  location.href = 'http://127.0.0.1:47391/reach-bundle';
})();
