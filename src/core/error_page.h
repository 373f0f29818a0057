#pragma once
// The page the window shows when it cannot show the site: what happened in plain words, in
// the language of the program's translations (util/i18n.h), the address, and the ways on.
// Everything that comes from the network or the address is escaped, never read as markup.

#include <string>
#include <string_view>
#include <vector>

#include "core/page_recovery.h"

namespace zorvane {

struct ProblemText {
  std::string title;
  std::string sentence;
};

// The title and the one sentence for `problem` at `host`.
ProblemText problem_text(PageProblem problem, std::string_view host);

// Why a certificate was refused, one sentence per GTlsCertificateFlags bit that is set, in the
// order of the bits; a general sentence when no known bit is set.
std::vector<std::string> certificate_reasons(unsigned tls_flags);

// The toast after a lost page process was reloaded.
std::string page_reloaded_toast();

// `text` with &, <, >, " and ' as character references; invalid UTF-8 becomes U+FFFD.
std::string html_escape(std::string_view text);

// The host of `address`, or the address itself when it has none.
std::string address_host(std::string_view address);

struct ErrorPageContent {
  PageProblem problem = PageProblem::LoadFailed;
  std::string address;      // the address that could not be shown
  std::string detail;       // the network's own message, shown small; may be empty
  unsigned tls_flags = 0;   // for PageProblem::Certificate
  bool offer_back = false;  // the window has a page to go back to
  bool operator==(const ErrorPageContent&) const = default;
};

// A whole HTML document. Its only script is in the buttons: "Try again" reloads (the shell
// turns that into a new load of the address) and "Back" goes back in history. It loads
// nothing from anywhere.
std::string render_error_page(const ErrorPageContent& content);

}  // namespace zorvane
