// ESLint for the page scripts (scripts/lint runs it): the recommended rules, for scripts that
// run in every page (plain scripts, not modules) and for their node tests. The build puts the
// __NAME__ placeholders' values in (cmake/embed.py); a script placed into another by
// "// @include" sees that script's scope.
const fs = require('fs');
const path = require('path');
const js = require('@eslint/js');

const scripts = path.join(__dirname, '..', '..', 'page-scripts');

// The functions a page script gets from the files it names in "// @include" lines.
function includedFunctions(name) {
  const text = fs.readFileSync(path.join(scripts, name), 'utf8');
  const globals = {};
  for (const [, included] of text.matchAll(/^[ \t]*\/\/ @include ([\w.-]+)[ \t]*$/gm)) {
    const source = fs.readFileSync(path.join(scripts, included), 'utf8');
    for (const [, fn] of source.matchAll(/^function (\w+)\(/gm)) globals[fn] = 'readonly';
  }
  return globals;
}

const browser = {
  window: 'readonly', document: 'readonly', navigator: 'readonly', location: 'readonly', console: 'readonly',
  setTimeout: 'readonly', clearTimeout: 'readonly', URL: 'readonly', Blob: 'readonly', FileReader: 'readonly',
  fetch: 'readonly', Promise: 'readonly', HTMLElement: 'readonly', Event: 'readonly', MouseEvent: 'readonly',
  KeyboardEvent: 'readonly', Uint8Array: 'readonly', atob: 'readonly', localStorage: 'readonly',
  TextEncoder: 'readonly', Element: 'readonly',
};

module.exports = [
  js.configs.recommended,
  // An error a script catches to go on without is often left unnamed in use.
  { rules: { 'no-unused-vars': ['error', { caughtErrors: 'none' }] } },
  {
    files: ['page-scripts/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: {
        ...browser,
        __PAGE_GLOBALS__: 'readonly', __BRIDGE_PROTOCOL__: 'readonly', __EXTERNAL_DOWNLOAD_HOSTS__: 'readonly',
        __EXTERNAL_TARGET_HOSTS__: 'readonly', __COMPONENT_CSS__: 'readonly', __STYLE_CONTENT_CSS__: 'readonly',
        __STYLE_TITLE_BAR_CSS__: 'readonly',
      },
    },
  },
  ...['event.js', 'component.js'].map((name) => ({
    files: [`page-scripts/${name}`],
    languageOptions: { globals: includedFunctions(name) },
  })),
  {
    // Placed into event.js and component.js, whose scope uses them; exported for the node tests.
    files: ['page-scripts/event-helpers.js', 'page-scripts/bridge-client.js'],
    languageOptions: { globals: { module: 'writable' } },
    rules: { 'no-unused-vars': 'off' },
  },
  {
    files: ['tests/page-scripts/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: { require: 'readonly', __dirname: 'readonly', Buffer: 'readonly' } },
  },
];
