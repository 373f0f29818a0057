// Printing: the page's window.print() and the print shortcut both open the system print
// dialog over the window. The printer and page set-up chosen last are offered again.

#define G_LOG_DOMAIN "zorvane-print"

#include "shell/print.h"

namespace zorvane::shell {

struct PrintMemory {
  GRef<GtkPrintSettings> settings;
  GRef<GtkPageSetup> page_setup;
  // The dialog runs its own loop; a second request meanwhile (the page calling print()
  // while the shortcut's dialog is up) is dropped rather than stacking dialogs.
  bool dialog_open = false;
};

namespace {

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_debug("printing failed: %s", error != nullptr ? error->message : "unknown error");
}

void run_print_dialog(Window& window, WebKitPrintOperation* operation) {
  PrintMemory& memory = *window.print_memory;
  if (memory.dialog_open) {
    g_debug("a print dialog is already open; this request is dropped");
    return;
  }
  if (memory.settings) webkit_print_operation_set_print_settings(operation, memory.settings.get());
  if (memory.page_setup) webkit_print_operation_set_page_setup(operation, memory.page_setup.get());
  g_signal_connect(operation, "failed", G_CALLBACK(guarded<on_print_failed>), nullptr);
  memory.dialog_open = true;
  WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, window.window.get());
  memory.dialog_open = false;
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    memory.settings = GRef<GtkPrintSettings>::share(webkit_print_operation_get_print_settings(operation));
    memory.page_setup = GRef<GtkPageSetup>::share(webkit_print_operation_get_page_setup(operation));
  }
}

// The page's window.print(): the dialog opens over our window rather than WebKit's default
// parent, with what was chosen last.
gboolean on_print_requested(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  run_print_dialog(*static_cast<Window*>(data), operation);
  return TRUE;
}

}  // namespace

void attach_printing(Window& window) {
  window.print_memory = std::make_shared<PrintMemory>();
  g_signal_connect(window.view.get(), "print", G_CALLBACK(guarded<on_print_requested>), &window);
}

void print_page(Window& window) {
  auto operation = GRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(window.view.get()));
  run_print_dialog(window, operation.get());
}

}  // namespace zorvane::shell
