// style page script: site-specific style fixes for every page of the main window, and the
// title-bar sheet that places the drag strip when the title bar is transparent on a Mac.
// The sheets are style-content.css and style-title-bar.css beside this file, which the build
// places here as string literals. Nothing here becomes a page global; the title-bar flag's
// name comes from contract.json at build time.
(function (pageGlobals) {
  'use strict';
  window.addEventListener('DOMContentLoaded', () => {
    const contentCSS = __STYLE_CONTENT_CSS__;
    const topPaddingCSS = __STYLE_TITLE_BAR_CSS__;

    // An XML or SVG document shown directly has no head to hold a sheet.
    if (!document.head) return;

    const contentStyle = document.createElement('style');
    contentStyle.textContent = contentCSS;
    document.head.appendChild(contentStyle);

    const isMac = navigator.platform.toUpperCase().includes('MAC');
    if (window[pageGlobals.transparent_title_bar] === true && isMac) {
      const topPaddingStyle = document.createElement('style');
      topPaddingStyle.textContent = topPaddingCSS;
      document.head.appendChild(topPaddingStyle);
    }
  });
})(__PAGE_GLOBALS__);
