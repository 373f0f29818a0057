// Kept apart from kova_config.cpp: this is the one piece that needs the embedded documents,
// so unit tests link the parsers without them.
#include "program/embedded.h"
#include "util/fatal.h"
#include "core/kova_config.h"

namespace zorvane {

std::pair<KovaConfig, ShellSettings> get_kova_config() {
  auto loaded = load_kova_config(embedded::kova_config_document, embedded::shell_settings_document);
  if (!loaded) fatal(loaded.failure());
  return std::move(loaded).value();
}

}  // namespace zorvane
