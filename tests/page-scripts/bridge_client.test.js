// The page scripts' way to the bridge, against the real contract.json: the argument
// objects they build are the ones the native commands read.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const scripts = path.join(__dirname, '..', '..', 'page-scripts');
const source = fs.readFileSync(path.join(scripts, 'bridge-client.js'), 'utf8');
const { bridgeOf, bridgeFunction, commandArguments } =
  new Function(`${source}\nreturn { bridgeOf, bridgeFunction, commandArguments };`)();
const protocol = JSON.parse(fs.readFileSync(path.join(scripts, 'contract.json'), 'utf8')).bridge;

test('command arguments take the fields in order, wrapped as the command wants', () => {
  assert.deepEqual(commandArguments(protocol, 'download_file', ['https://h/a.pdf', 'a.pdf']),
                   { params: { url: 'https://h/a.pdf', filename: 'a.pdf' } });
  assert.deepEqual(commandArguments(protocol, 'download_file_by_binary', ['a.bin', [1, 2]]),
                   { params: { filename: 'a.bin', binary: [1, 2] } });
  assert.deepEqual(commandArguments(protocol, 'show_download', ['0123abcd']), { token: '0123abcd' });
  assert.throws(() => commandArguments(protocol, 'no_such_command', []), /no command no_such_command/);
});

test('the bridge and its functions are found by the protocol names', () => {
  const opened = [];
  const bridge = { open: (url) => opened.push(url), startDragging: () => 'dragging' };
  const scope = { [protocol.global]: bridge };
  assert.equal(bridgeOf(scope, protocol), bridge);
  assert.equal(bridgeOf({}, protocol), undefined);
  bridgeFunction(bridge, protocol, 'open')('https://h/');
  assert.deepEqual(opened, ['https://h/']);
  assert.equal(bridgeFunction(bridge, protocol, 'start_dragging')(), 'dragging');
  assert.throws(() => bridgeFunction(bridge, protocol, 'startDragging'), /no facility startDragging/);
});
