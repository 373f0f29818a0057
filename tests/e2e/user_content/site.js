// Injected into the wrapped site's pages at build time, at document end, after the program's
// page scripts (the bridge object is there already).
document.documentElement.dataset.injected =
  (document.documentElement.dataset.injected || '') + (window.__zorvane ? 'site' : 'site-before-bridge') + ',';
