// Asset pages report to the test server by its absolute address.
function report(name, value) {
  return fetch('http://127.0.0.1:47391/report/' + encodeURIComponent(name),
               {method: 'POST', mode: 'no-cors', body: JSON.stringify(value === undefined ? null : value)});
}

async function get(path) {
  try {
    const response = await fetch(path);
    const body = await response.blob();
    return {status: response.status, type: body.type, text: await body.text()};
  } catch (error) {
    return {error: String(error)};
  }
}
