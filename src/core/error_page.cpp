/*
 * Builds the page shown when a site cannot be displayed. problem_text picks a translated title and
 * sentence and fills in the host, certificate_reasons turns TLS flag bits into sentences, and
 * render_error_page assembles a complete HTML document from them. Every piece of text placed in
 * the markup goes through html_escape first, and address_host supplies the host that the sentence
 * names. The stylesheet is inlined, and a Content-Security-Policy lets the page load nothing else.
 */
#include "core/error_page.h"

#include <gio/gio.h>

#include <array>

#include "util/i18n.h"

namespace zorvane {
namespace {

// Only the first {host} is replaced, and 6 is the length of "{host}"; a pattern without the
// marker, such as the Crashed sentence, comes back unchanged.
std::string with_host(std::string_view pattern, std::string_view host) {
  std::string text(pattern);
  if (auto at = text.find("{host}"); at != std::string::npos) text.replace(at, 6, host);
  return text;
}

// Inlined into every page because the page's policy admits no stylesheet from elsewhere; the
// warning class and the dark colour scheme each override the base colours.
constexpr const char* style = R"CSS(
:root { color-scheme: light dark; }
html, body { margin: 0; height: 100%; }
body {
  display: flex; align-items: center; justify-content: center;
  background: #f6f6f4; color: #2b2b2b;
  font: 15px/1.55 system-ui, -apple-system, "Segoe UI", "Noto Sans", "Noto Sans CJK SC", sans-serif;
}
main { max-width: 34em; padding: 2em; }
h1 { font-size: 1.45em; font-weight: 600; margin: 0 0 .5em; }
p { margin: 0 0 .8em; }
ul { margin: 0 0 .8em; padding-left: 1.2em; }
.address { color: #6b6b6b; word-break: break-all; font-size: .9em; }
.detail, .hint { color: #8a8a8a; font-size: .85em; }
.actions { margin-top: 1.4em; display: flex; gap: .6em; }
button {
  font: inherit; padding: .45em 1.2em; border-radius: 6px; cursor: pointer;
  border: 1px solid #c9c9c4; background: #fff; color: inherit;
}
button.primary { background: #3a6ea5; border-color: #3a6ea5; color: #fff; }
body.warning { background: #fbeeec; }
.warning main { border-top: 6px solid #b3261e; background: #fff; border-radius: 8px; }
.warning h1 { color: #b3261e; }
.warning h1::before { content: "\26A0\FE0E"; margin-right: .4em; }
.warning .unsafe { font-weight: 600; }
.warning button.primary { background: #b3261e; border-color: #b3261e; }
@media (prefers-color-scheme: dark) {
  body { background: #242424; color: #e4e4e4; }
  .address { color: #a8a8a8; }
  .detail, .hint { color: #8c8c8c; }
  button { background: #333; border-color: #555; }
  body.warning { background: #2e1d1c; }
  .warning main { background: #242424; }
  .warning h1 { color: #f2b8b5; }
}
)CSS";

}  // namespace

// The host is substituted after translation, so every translation must keep the literal {host}
// marker.
ProblemText problem_text(PageProblem problem, std::string_view host) {
  const char* title = nullptr;
  const char* sentence = nullptr;  // with {host}
  switch (problem) {
    case PageProblem::Refused:
      title = _("The site isn't answering");
      sentence = _("The server at {host} refused the connection; it may be restarting or down.");
      break;
    case PageProblem::HostNotFound:
      title = _("Can't find the site");
      sentence = _("The address of {host} could not be found; check your network connection.");
      break;
    case PageProblem::TimedOut:
      title = _("The site took too long to answer");
      sentence = _("{host} did not respond in time.");
      break;
    case PageProblem::Offline:
      title = _("You're offline");
      sentence = _("Your computer can't reach the network {host} is on.");
      break;
    case PageProblem::Reset:
      title = _("The connection was interrupted");
      sentence = _("The connection to {host} closed before the page arrived.");
      break;
    case PageProblem::LoadFailed:
      title = _("The page couldn't be loaded");
      sentence = _("Something went wrong while loading the page from {host}.");
      break;
    case PageProblem::Certificate:
      title = _("This connection is not secure");
      sentence = _("The connection to {host} is not secure, so the page was not loaded.");
      break;
    case PageProblem::Crashed:
      title = _("The page stopped working");
      sentence = _("The page stopped unexpectedly twice in a short time.");
      break;
  }
  return {title, with_host(sentence, host)};
}

// Bits are tested in the table's order, so an expired certificate from an unknown authority lists
// the authority sentence first; texts are only marked with N_ and are translated when picked.
std::vector<std::string> certificate_reasons(unsigned tls_flags) {
  struct Reason {
    unsigned flag;
    const char* text;
  };
  static constexpr std::array reasons{
      Reason{G_TLS_CERTIFICATE_UNKNOWN_CA,
             N_("The site's certificate is not issued by an authority this computer trusts.")},
      Reason{G_TLS_CERTIFICATE_BAD_IDENTITY, N_("The site's certificate was issued for a different site name.")},
      Reason{G_TLS_CERTIFICATE_NOT_ACTIVATED, N_("The site's certificate is not valid yet.")},
      Reason{G_TLS_CERTIFICATE_EXPIRED, N_("The site's certificate has expired.")},
      Reason{G_TLS_CERTIFICATE_REVOKED, N_("The site's certificate has been revoked.")},
      Reason{G_TLS_CERTIFICATE_INSECURE, N_("The site's certificate uses an insecure algorithm.")},
      Reason{G_TLS_CERTIFICATE_GENERIC_ERROR, N_("The site's certificate could not be checked.")},
  };
  std::vector<std::string> words;
  for (const auto& reason : reasons) {
    if (tls_flags & reason.flag) words.emplace_back(_(reason.text));
  }
  // A zero mask, or one with only bits outside the table, still gives one sentence, so the list on
  // the page is never empty.
  if (words.empty()) words.emplace_back(_("The site's certificate was not accepted."));
  return words;
}

std::string page_reloaded_toast() {
  return _("The page stopped unexpectedly and was reloaded.");
}

std::string html_escape(std::string_view text) {
  // g_utf8_make_valid gives a new UTF-8 string with U+FFFD for invalid bytes; g_autofree frees it
  // when the function returns.
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string escaped;
  for (const char* c = valid; *c != '\0'; ++c) {
    switch (*c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      // The apostrophe is escaped too, so the result can also stand inside a single-quoted
      // attribute.
      case '\'': escaped += "&#39;"; break;
      default: escaped += *c;
    }
  }
  return escaped;
}

std::string address_host(std::string_view address) {
  std::string text(address);
  // Parsed strictly; when parsing fails or the host is empty, the whole address text is returned
  // instead.
  g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  return host != nullptr && *host != '\0' ? std::string(host) : text;
}

std::string render_error_page(const ErrorPageContent& content) {
  // The sentence names only the host; the full address is shown in its own paragraph below.
  ProblemText text = problem_text(content.problem, address_host(content.address));
  std::string html = "<!doctype html><html lang=\"";
  // TRANSLATORS: the language code of the error page's text, as HTML's lang attribute takes it.
  html += html_escape(C_("HTML language", "en"));
  // Nothing may be fetched, framed or submitted; only the buttons' own handlers run.
  html +=
      "\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; form-action 'none'\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  // The title appears twice, in <title> and in <h1>, escaped each time.
  html += html_escape(text.title);
  html += "</title><style>";
  html += style;
  // A refused certificate is a warning, not a passing trouble: a look of its own, and the
  // way back (or the plain fact that there is none) in front of Try again, which cannot
  // succeed until the site's certificate changes.
  bool warning = content.problem == PageProblem::Certificate;
  html += "</style></head><body";
  html += warning ? " class=\"warning\"" : "";
  html += "><main><h1>";
  html += html_escape(text.title);
  html += "</h1><p class=\"sentence\">";
  html += html_escape(text.sentence);
  html += "</p>";
  // The same test as warning, so the reasons list appears only on the certificate page.
  if (content.problem == PageProblem::Certificate) {
    html += "<ul class=\"reasons\">";
    for (const auto& reason : certificate_reasons(content.tls_flags)) html += "<li>" + html_escape(reason) + "</li>";
    html += "</ul>";
  }
  // The address is escaped as text, so any markup in it shows literally; the title attribute gives
  // it a translated label.
  html += "<p class=\"address\" title=\"" + html_escape(_("Address")) + "\">" + html_escape(content.address) + "</p>";
  if (!content.detail.empty()) html += "<p class=\"detail\">" + html_escape(content.detail) + "</p>";
  // Without a page to go back to, the warning page says outright that there is no safe way on.
  if (warning && !content.offer_back)
    html += "<p class=\"unsafe\">" + html_escape(_("This site can't be opened safely.")) + "</p>";
  html += "<div class=\"actions\">";
  // On the certificate page Back, when offered, takes the primary style and the focus and Try
  // again stays plain; on every other page Try again takes them.
  if (content.offer_back) {
    html += std::string("<button type=\"button\"") + (warning ? " class=\"primary\" autofocus" : "") +
            " onclick=\"history.back()\">" + html_escape(_("Back")) + "</button>";
  }
  html += std::string("<button type=\"button\"") + (warning ? "" : " class=\"primary\" autofocus") +
          " onclick=\"location.reload()\">" + html_escape(_("Try again")) + "</button></div>";
  // The hint is added only when retries_by_itself accepts the problem.
  if (retries_by_itself(content.problem))
    html += "<p class=\"hint\">" + html_escape(_("This page tries again by itself.")) + "</p>";
  html += "</main></body></html>";
  return html;
}

}  // namespace zorvane
