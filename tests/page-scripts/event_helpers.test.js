// The event script's pure helpers, run with node's own test runner: `node --test <this file>`.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

// The helpers are a plain script that the build places inside the event script's scope; here
// they get a function scope of their own in this realm.
const source = fs.readFileSync(path.join(__dirname, '..', '..', 'page-scripts', 'event-helpers.js'), 'utf8');
const { isDownloadLink, isPageMadeAddress, fileNameFromAddress, dataUrlToBinary, steppedZoom, isSizedPopup } =
  new Function(`${source}\nreturn { isDownloadLink, isPageMadeAddress, fileNameFromAddress, dataUrlToBinary, steppedZoom,
    isSizedPopup };`)();

test('download addresses end in a file extension, query and fragment included', () => {
  const cases = {
    'http://h/a.pdf': true,
    'http://h/a.PDF': true,
    'http://h/a.tar.gz': true,
    'http://h/b.3gp': true,
    'http://h/b.m3u8': true,
    'http://h/d/x.xlsx': true,
    'http://h/a.pdf#part.ZIP': true,
    'http://h/a.pdf?x=1': false,
    'http://h/a.pdfx': false,
    'http://h/apdf': false,
    'http://h/a.exe': false,
    'http://h/a.html': false,
    'http://h/': false,
  };
  for (const [url, expected] of Object.entries(cases)) assert.equal(isDownloadLink(url), expected, url);
});

test('blob and data addresses are the page\'s own, whatever host they name', () => {
  const cases = {
    'blob:http://127.0.0.1:1/1d2c': true,
    'blob:null/1d2c': true,
    'BLOB:https://app.example.com/x': true,
    'data:text/csv,a': true,
    'Data:;base64,AA==': true,
    'http://h/data:x': false,
    'https://blob.example.com/': false,
    'about:blank': false,
    '': false,
  };
  for (const [url, expected] of Object.entries(cases)) assert.equal(isPageMadeAddress(url), expected, url);
});

test('a file name is the last segment of the path, still percent-encoded', () => {
  const cases = {
    'http://h/dir/file.pdf?q=1#f': 'file.pdf',
    'http://h/dir/': '',
    'http://h/a%20b.txt': 'a%20b.txt',
    'blob:http://127.0.0.1:1/1d2c': '1d2c',
    'data:text/plain;base64,aGk=': 'plain;base64,aGk=',
  };
  for (const [url, expected] of Object.entries(cases)) assert.equal(fileNameFromAddress(url), expected, url);
  assert.throws(() => fileNameFromAddress('/relative/only.pdf'), TypeError);
});

test('data addresses are decoded as they declare', () => {
  const bytes = (text) => Array.from(Buffer.from(text, 'utf8'));
  const cases = [
    ['data:application/octet-stream;base64,AAEC/w==', [0, 1, 2, 255]],
    ['data:;BASE64,aGk=', bytes('hi')],
    ['data:text/plain;charset=utf-8;base64 ,aGk=', bytes('hi')],
    ['data:text/csv,caf%C3%A9,b%0A1,2', bytes('café,b\n1,2')],
    ['data:,a%zz%4', bytes('a%zz%4')],  // a broken escape stays as it is
    ['data:text/plain,héllo', bytes('héllo')],
    ['data:text/plain,keep#fragment', bytes('keep')],
    ['data:text/plain;base64,aGk=#x', bytes('hi')],
    ['data:text/plain,', []],
  ];
  for (const [url, expected] of cases) assert.deepEqual(dataUrlToBinary(url), expected, url);

  const large = Buffer.alloc(100000, 7);
  assert.deepEqual(dataUrlToBinary('data:;base64,' + large.toString('base64')), Array.from(large));

  for (const bad of ['data:;base64,@@@@', 'data:text/plain', 'http://h/a,b', 'not an address']) {
    assert.throws(() => dataUrlToBinary(bad), bad);
  }
});

test('zoom moves in steps of 10 between 30% and 200%', () => {
  const cases = [
    // stored level, direction, next level
    [null, 1, '110%'],
    [null, -1, '90%'],
    ['', 1, '110%'],
    ['100%', 1, '110%'],
    ['200%', 1, '200%'],
    ['30%', -1, '30%'],
    ['25%', 1, '35%'],
    ['25%', -1, '30%'],
    ['250%', -1, '240%'],
    ['250%', 1, '200%'],
    ['110.5%', 1, '120%'],
    ['large', 1, '110%'],
    ['large', -1, '90%'],
  ];
  for (const [stored, direction, expected] of cases) {
    assert.equal(steppedZoom(stored, direction), expected, `${stored} ${direction}`);
  }
});

test('a pop-up asks for a size with width= or height=', () => {
  const cases = {
    'width=500,height=600': true,
    'height=600': true,
    'popup,width=1': true,
    '': false,
    'noopener,noreferrer': false,
    'WIDTH=500': false,
    'width 500': false,
  };
  for (const [features, expected] of Object.entries(cases)) assert.equal(isSizedPopup(features), expected, features);
});
