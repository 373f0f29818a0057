// Component script: the URL dialog and the toast, set up once the document has been parsed.
// Its only page globals are the two functions the native side calls by name (showUrlModal
// and kovaToast, named in contract.json, which the build fills in below). The URL dialog's
// sheet is component.css beside this file, placed here by the build as a string literal.
(function (pageGlobals, bridgeProtocol) {
  "use strict";

  // @include bridge-client.js

  document.addEventListener("DOMContentLoaded", function () {
    // XML and SVG documents shown directly have no body: nothing to add there.
    if (!document.body) return;

    var wrapper = document.createElement("div");
    wrapper.innerHTML =
      '<div id="kovaUrlModal" class="kova-modal">' +
      '<div class="kova-modal-container">' +
      '<div class="kova-modal-content">' +
      '<label for="kovaUrlInput">Enter URL to navigate anywhere</label>' +
      '<input type="text" id="kovaUrlInput" />' +
      '<button id="kovaUrlSubmit">Submit</button>' +
      '<button id="kovaUrlClose">Close</button>' +
      "</div>" +
      "</div>" +
      "</div>";
    document.body.appendChild(wrapper);

    var style = document.createElement("style");
    style.textContent = __COMPONENT_CSS__;
    // A document without a head element (possible in XHTML) still gets the style sheet.
    (document.head || document.body).appendChild(style);

    var modal = document.getElementById("kovaUrlModal");
    var input = document.getElementById("kovaUrlInput");
    var submit = document.getElementById("kovaUrlSubmit");
    var close = document.getElementById("kovaUrlClose");

    // The value goes to the location as typed: the engine resolves it like a link.
    function navigate() {
      var url = input.value;
      if (url === "") return;
      window.location.href = url;
    }

    submit.addEventListener("click", navigate);
    close.addEventListener("click", function () {
      modal.style.display = "none";
    });
    input.addEventListener("keydown", function (event) {
      if (event.key === "Enter") navigate();
    });
    document.addEventListener("keydown", function (event) {
      if (event.key === "Escape" && modal.style.display === "block") modal.style.display = "none";
    });

    window[pageGlobals.url_dialog] = function () {
      modal.style.display = "block";
      input.focus();
    };

    // `download`, when given, names a saved file: clicking the toast shows it in the file manager.
    window[pageGlobals.toast] = function (message, download) {
      var toast = document.createElement("div");
      toast.innerHTML = message;
      toast.style.cssText =
        "max-width: 60%; min-width: 80px; padding: 0 12px; height: 32px; line-height: 32px; " +
        "color: rgb(255, 255, 255); background: rgba(0, 0, 0, 0.8); text-align: center; border-radius: 8px; " +
        "position: fixed; bottom: 24px; right: 28px; z-index: 999999; font-size: 13px;";
      var bridge = bridgeOf(window, bridgeProtocol);
      if (download && bridge) {
        toast.style.cursor = "pointer";
        toast.addEventListener("click", function () {
          var invoke = bridgeFunction(bridge, bridgeProtocol, "invoke");
          invoke("show_download", commandArguments(bridgeProtocol, "show_download", [download])).catch(function () {});
        });
      }
      document.body.appendChild(toast);
      setTimeout(function () {
        toast.style.transition = "transform 0.5s ease-in, opacity 0.5s ease-in";
        toast.style.opacity = "0";
        setTimeout(function () {
          // The page may have moved or dropped it meanwhile.
          toast.remove();
        }, 500);
      }, 3000);
    };
  });
})(__PAGE_GLOBALS__, __BRIDGE_PROTOCOL__);
