// Component script: the URL dialog and the toast, set up once the document has been parsed.
// Its only page globals are the two functions the native side calls by name (showUrlModal
// and kovaToast, named in page-globals.json, which the build fills in below).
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
    style.textContent =
      ".kova-modal { display: none; position: fixed; z-index: 1000; left: 0; top: 0; width: 100%; height: 100%; " +
      "background-color: rgba(0, 0, 0, 0.4); }\n" +
      ".kova-modal-container { display: flex; align-items: center; justify-content: center; width: 100%; height: 100%; }\n" +
      ".kova-modal-content { background-color: #fff; padding: 20px; border-radius: 10px; width: 80%; max-width: 400px; " +
      "font-size: 14px; box-shadow: 0 4px 6px rgba(0, 0, 0, 0.1), 0 1px 3px rgba(0, 0, 0, 0.08); }\n" +
      ".kova-modal-content label { display: block; color: #11182B; margin-bottom: 12px; font-weight: bold; }\n" +
      '.kova-modal-content input[type="text"] { width: 90%; padding: 8px; border: 1px solid #ccc; border-radius: 4px; ' +
      "font-size: 14px; margin-bottom: 12px; outline: none; }\n" +
      ".kova-modal-content button { background: #11182B; color: #FFF; padding: 6px 14px; border-radius: 4px; " +
      "cursor: pointer; margin-right: 4px; font-size: 14px; border: 1px solid #11182B; }\n" +
      "#kovaUrlClose { background: #fff; color: #11182B; }\n" +
      "#kovaUrlInput { min-width: 320px; text-align: left; min-height: 30px; }\n";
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
