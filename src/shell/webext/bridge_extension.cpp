// Web process extension: installs the page-side bridge object in every frame of every page,
// from document start, before any script of the page or the document-start scripts run.
//
// The object is `window.__zorvane` (its names, here and below, are defined in
// page-scripts/contract.json): a read-only, non-configurable global holding a frozen
// object with exactly these functions, each returning a promise:
//
//   __zorvane.invoke(name, args)  -> Promise<any>   runs the native command `name` with the
//                                                   argument object `args` (default {});
//                                                   resolves with the command's value, rejects
//                                                   with its failure text
//   __zorvane.open(url)           -> Promise<null>  opens an http, https, mailto or tel address
//                                                   with the desktop's default handler
//   __zorvane.startDragging()     -> Promise<null>  the window follows the pointer until the
//                                                   held button is released
//   __zorvane.isFullscreen()      -> Promise<bool>  the window's real full-screen state
//   __zorvane.setFullscreen(flag) -> Promise<null>  enters or leaves full screen
//
// A refused call rejects with a text and nothing runs.
//
// Every frame also gets the web's Badging API, which WebKitGTK gives an embedder no way to hear:
// navigator.setAppBadge(contents) and navigator.clearAppBadge() (on Navigator.prototype, as the
// engine would define them), sent as the set_app_badge facility; a refused call rejects with a
// NotAllowedError DOMException, a bad number with a TypeError, as the API's own checks do.
//
// This side holds no policy: every call goes to the UI process as a user message to the view
// that shows the page (core/bridge_protocol.h), stamped with what the page cannot
// forge: the calling frame's URL, read in a private script world the page cannot reach, and
// whether the calling function belongs to a document the frame no longer shows. The UI
// process decides and replies.

#define G_LOG_DOMAIN "zorvane-bridge"

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string>

#include "core/bridge_protocol.h"
#include "util/callback_guard.h"

namespace {

using zorvane::guarded;
namespace protocol = zorvane::bridge_protocol;

struct Extension {
  // The page's own scripts cannot see this world, so `location` there is the browser's own.
  WebKitScriptWorld* url_world;
  std::string names_json;  // the protocol's names for the install script
};

// {"global": ..., "flag_true": ..., "flag_false": ..., "<facility>": {"message": ..., "method": ...}}.
// The names are identifiers (page_contract.py checks them): nothing to escape.
std::string protocol_names_json() {
  auto text = [](std::string_view name) { return "\"" + std::string(name) + "\""; };
  std::string json = "{\"global\":" + text(protocol::global) + ",\"flag_true\":" + text(protocol::flag_true) +
                     ",\"flag_false\":" + text(protocol::flag_false);
  for (const auto& facility : protocol::facilities) {
    json += "," + text(facility.message) + ":{\"message\":" + text(facility.message) +
            ",\"method\":" + text(facility.method) + "}";
  }
  return json + "}";
}

// Bound to one document of one frame: the functions installed for that document carry it.
// Weak, so a function the page keeps holds neither the page nor the frame alive.
struct DocumentBinding {
  DocumentBinding(const Extension& extension, WebKitWebPage* page, WebKitFrame* frame) : extension(extension) {
    g_weak_ref_init(&this->page, page);
    g_weak_ref_init(&this->frame, frame);
  }
  DocumentBinding(const DocumentBinding&) = delete;
  DocumentBinding& operator=(const DocumentBinding&) = delete;
  ~DocumentBinding() {
    g_weak_ref_clear(&page);
    g_weak_ref_clear(&frame);
  }

  const Extension& extension;
  GWeakRef page;
  GWeakRef frame;
};

void free_binding(gpointer data) {
  delete static_cast<DocumentBinding*>(data);
}

// Built-ins are taken before any page script runs, so a page that replaces Promise or JSON
// later cannot change how its calls are made. Nothing here is trusted for the decision.
constexpr const char* install_source = R"JS(
(function (send, names) {
  'use strict';
  const NativePromise = Promise;
  const stringify = JSON.stringify;
  const toText = String;
  // Arguments are converted inside the executor, so a bad one rejects instead of throwing.
  const call = (facility, name, payload) => new NativePromise((resolve, reject) => {
    send(facility, name(), payload(), resolve, reject);
  });
  const none = () => '';
  const {invoke, open, start_dragging, is_fullscreen, set_fullscreen} = names;
  const bridge = Object.freeze({
    [invoke.method]: (name, args) => call(invoke.message, () => toText(name), () => {
      const json = stringify(args === undefined ? {} : args);
      return json === undefined ? 'null' : json;
    }),
    [open.method]: (url) => call(open.message, none, () => toText(url)),
    [start_dragging.method]: () => call(start_dragging.message, none, none),
    [is_fullscreen.method]: () => call(is_fullscreen.message, none, none),
    [set_fullscreen.method]: (flag) => call(set_fullscreen.message, none, () => (flag ? names.flag_true : names.flag_false)),
  });
  Object.defineProperty(globalThis, names.global,
                        {value: bridge, writable: false, enumerable: false, configurable: false});

  // The Badging API. contents: undefined sets a badge without a number; otherwise converted as
  // WebIDL's [EnforceRange] unsigned long long: not finite or out of range is a TypeError.
  const {set_app_badge} = names;
  const NativeTypeError = TypeError;
  const NativeDOMException = DOMException;
  const toNumber = Number;
  const isFinite = Number.isFinite;
  const truncate = Math.trunc;
  const setBadge = (payload, resolve, reject) => {
    send(set_app_badge.message, '', payload, () => resolve(undefined),
         (text) => reject(new NativeDOMException(toText(text), 'NotAllowedError')));
  };
  const methods = {
    [set_app_badge.method](contents) {
      return new NativePromise((resolve, reject) => {
        let payload = '';
        if (contents !== undefined) {
          const value = truncate(toNumber(contents));
          if (!isFinite(value) || value < 0 || value > 9007199254740991) {
            throw new NativeTypeError('the badge must be a whole number from 0 to 2^53 - 1');
          }
          payload = toText(value);
        }
        setBadge(payload, resolve, reject);
      });
    },
    clearAppBadge() {
      return new NativePromise((resolve, reject) => setBadge('0', resolve, reject));
    },
  };
  for (const name of [set_app_badge.method, 'clearAppBadge']) {
    Object.defineProperty(Navigator.prototype, name,
                          {value: methods[name], writable: true, enumerable: true, configurable: true});
  }
})
)JS";

// Page texts can hold lone surrogates, which do not survive as UTF-8; GVariant needs valid text.
gchar* valid_utf8(gchar* text) {
  if (text == nullptr) return g_strdup("");
  if (g_utf8_validate(text, -1, nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text, -1);
  g_free(text);
  return valid;
}

std::string frame_url(const Extension& extension, WebKitFrame* frame) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, extension.url_world);
  if (context == nullptr) return {};
  g_autoptr(JSCValue) href = jsc_context_evaluate(context, "location.href", -1);
  if (jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    return {};
  }
  if (href == nullptr || !jsc_value_is_string(href)) return {};
  g_autofree gchar* text = jsc_value_to_string(href);
  return text ? text : "";
}

// The page's promise functions, held until the reply settles them.
struct PendingCall {
  PendingCall(JSCValue* resolve, JSCValue* reject)
      : resolve(JSC_VALUE(g_object_ref(resolve))), reject(JSC_VALUE(g_object_ref(reject))) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    g_object_unref(resolve);
    g_object_unref(reject);
  }

  JSCValue* resolve;
  JSCValue* reject;
};

void settle(std::unique_ptr<PendingCall> pending, bool resolved, const char* payload) {
  JSCContext* context = jsc_value_get_context(pending->resolve);
  if (resolved) {
    g_autoptr(JSCValue) value = jsc_value_new_from_json(context, payload);
    if (value == nullptr) value = jsc_value_new_null(context);
    [[maybe_unused]] g_autoptr(JSCValue) ignored =
        jsc_value_function_call(pending->resolve, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  } else {
    [[maybe_unused]] g_autoptr(JSCValue) ignored =
        jsc_value_function_call(pending->reject, G_TYPE_STRING, payload, G_TYPE_NONE);
  }
  if (jsc_context_get_exception(context) != nullptr) jsc_context_clear_exception(context);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  auto answer = protocol::read_reply(reply ? webkit_user_message_get_parameters(reply) : nullptr);
  if (!answer) {
    std::string text = "the application did not answer the call";
    if (error != nullptr) text += std::string(": ") + error->message;
    settle(std::move(pending), false, text.c_str());
    return;
  }
  settle(std::move(pending), answer->resolved, answer->payload);
}

// send(facility, name, payload, resolve, reject), called by the page-side functions above.
void on_send(GPtrArray* arguments, gpointer data) {
  auto* binding = static_cast<DocumentBinding*>(data);
  // Only the installed functions above call this, always with five arguments.
  if (arguments->len != 5) {
    g_warning("a bridge call with %u arguments was dropped", arguments->len);
    return;
  }
  auto argument = [&](guint i) { return static_cast<JSCValue*>(g_ptr_array_index(arguments, i)); };
  JSCValue* resolve = argument(3);
  JSCValue* reject = argument(4);
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) {
    g_warning("a bridge call without its promise functions was dropped");
    return;
  }

  g_autoptr(WebKitWebPage) page = static_cast<WebKitWebPage*>(g_weak_ref_get(&binding->page));
  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  auto pending = std::make_unique<PendingCall>(resolve, reject);
  if (page == nullptr || frame == nullptr) {
    settle(std::move(pending), false, "the frame of this call is gone");
    return;
  }

  // The function runs in the realm of the document it was installed for; when the frame shows
  // another document now, the call must not borrow that document's URL.
  g_autoptr(JSCContext) current = webkit_frame_get_js_context(frame);
  bool stale = current == nullptr || jsc_context_get_current() != current;
  std::string url = frame_url(binding->extension, frame);

  g_autofree gchar* facility = valid_utf8(jsc_value_to_string(argument(0)));
  gchar* name = valid_utf8(jsc_value_to_string(argument(1)));
  gchar* payload = valid_utf8(jsc_value_to_string(argument(2)));
  gchar* url_text = valid_utf8(g_strdup(url.c_str()));
  GVariant* parameters = protocol::new_call(url_text, stale, name, payload);
  WebKitUserMessage* message = webkit_user_message_new(facility, parameters);  // floating: sending takes it
  webkit_web_page_send_message_to_view(page, message, nullptr, guarded<on_reply>, pending.release());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
  if (world != webkit_script_world_get_default()) return;
  auto* extension = static_cast<const Extension*>(data);
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (context == nullptr) return;

  auto* binding = new DocumentBinding(*extension, page, frame);
  g_autoptr(JSCValue) send = jsc_value_new_function_variadic(context, nullptr, G_CALLBACK(guarded<on_send>), binding,
                                                             free_binding, G_TYPE_NONE);
  g_autoptr(JSCValue) install = jsc_context_evaluate(context, install_source, -1);
  g_autoptr(JSCValue) names = jsc_value_new_from_json(context, extension->names_json.c_str());
  if (install != nullptr && jsc_value_is_function(install) && names != nullptr) {
    [[maybe_unused]] g_autoptr(JSCValue) ignored =
        jsc_value_function_call(install, JSC_TYPE_VALUE, send, JSC_TYPE_VALUE, names, G_TYPE_NONE);
  }
  if (JSCException* exception = jsc_context_get_exception(context)) {
    g_warning("the bridge was not installed in a frame: %s", jsc_exception_get_message(exception));
    jsc_context_clear_exception(context);
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  zorvane::call_guarded("the web process extension's start", [] {
    // Lives as long as the web process.
    auto* extension = new Extension{webkit_script_world_new(), protocol_names_json()};
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(guarded<on_window_object_cleared>), extension);
  });
}
