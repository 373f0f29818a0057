// The asset scheme: the embedded asset bundle served as the application's own origin.

#define G_LOG_DOMAIN "zorvane-assets"

#include <brotli/decode.h>

#include <algorithm>
#include <string>

#include "core/asset_path.h"
#include "core/start_page.h"
#include "util/callback_guard.h"
#include "shell/assets.h"
#include "shell/gobject_ref.h"

namespace zorvane::shell {
namespace {

void finish(WebKitURISchemeRequest* request, int status, const char* reason, const char* content_type, GBytes* body) {
  gsize size = g_bytes_get_size(body);
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
  auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  // Without headers a page's fetch() would see no content type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them over
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, int status, const char* reason) {
  g_autoptr(GBytes) body = g_bytes_new_static(reason, std::char_traits<char>::length(reason));
  finish(request, status, reason, "text/plain; charset=utf-8", body);
}

void finish_asset(WebKitURISchemeRequest* request, const AssetFile& file, GBytes* body) {
  std::string content_type(file.mime_type);
  finish(request, 200, "OK", content_type.c_str(), body);
}

// Decoding runs on a worker thread, so a large file does not hold up the main loop.
void decode_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto& file = *static_cast<const AssetFile*>(data);
  std::size_t decoded_size = file.size;
  auto* decoded = static_cast<uint8_t*>(g_malloc(std::max<std::size_t>(decoded_size, 1)));
  BrotliDecoderResult result = BrotliDecoderDecompress(file.data.size(), file.data.data(), &decoded_size, decoded);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.size) {
    g_free(decoded);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_INVALID_DATA,
                            "the bundle's copy does not decode to its %zu bytes", file.size);
    return;
  }
  g_task_return_pointer(task, g_bytes_new_take(decoded, decoded_size), reinterpret_cast<GDestroyNotify>(g_bytes_unref));
}

void on_decoded(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  GTask* task = G_TASK(result);
  const auto& file = *static_cast<const AssetFile*>(g_task_get_task_data(task));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GBytes) body = static_cast<GBytes*>(g_task_propagate_pointer(task, &error));
  if (body == nullptr) {
    g_warning("asset %.*s not served: %s", static_cast<int>(file.path.size()), file.path.data(),
              error ? error->message : "it did not decode");
    finish_text(request, 500, "Internal Server Error");
  } else {
    finish_asset(request, file, body);
  }
  g_object_unref(request);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& settings = *static_cast<const Settings*>(data);
  auto key = asset_key(webkit_uri_scheme_request_get_path(request));
  if (!key) {
    g_debug("asset path refused: %s", webkit_uri_scheme_request_get_path(request));
    finish_text(request, 403, "Forbidden");
    return;
  }
  auto file = std::ranges::find(settings.assets, *key, &AssetFile::path);
  if (file == settings.assets.end()) {
    g_debug("no asset %s", key->c_str());
    finish_text(request, 404, "Not Found");
    return;
  }
  if (!file->brotli) {
    g_autoptr(GBytes) body = g_bytes_new_static(file->data.data(), file->data.size());
    finish_asset(request, *file, body);
    return;
  }
  GTask* task = g_task_new(nullptr, nullptr, guarded<on_decoded>, g_object_ref(request));
  g_task_set_task_data(task, const_cast<AssetFile*>(&*file), nullptr);
  g_task_run_in_thread(task, guarded<decode_in_thread>);
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const Settings& settings) {
  std::string scheme(asset_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), guarded<on_asset_request>,
                                         const_cast<Settings*>(&settings), nullptr);
  // Display-isolated: pages of other schemes cannot load or frame asset pages, so nothing
  // borrows their admission to the script bridge. (Registering it as local would do that too,
  // but would also let asset pages load file: URLs, and would give each asset document an
  // origin of its own path, which breaks fetching bundle files and reading blobs.)
  // Secure and CORS-enabled: asset pages are a secure origin that may fetch its own files.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zorvane::shell
