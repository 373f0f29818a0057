#include "core/error_page.h"

#include <gio/gio.h>

#include <array>
#include <utility>

namespace zorvane {
namespace {

std::string with_host(std::string_view pattern, std::string_view host) {
  std::string text(pattern);
  if (auto at = text.find("{host}"); at != std::string::npos) text.replace(at, 6, host);
  return text;
}

struct Words {
  std::string_view try_again;
  std::string_view back;
  std::string_view retrying;
  std::string_view address;
};

constexpr Words english_words{"Try again", "Back", "This page tries again by itself.", "Address"};
constexpr Words chinese_words{"重试", "返回", "此页面会自动重试。", "地址"};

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
@media (prefers-color-scheme: dark) {
  body { background: #242424; color: #e4e4e4; }
  .address { color: #a8a8a8; }
  .detail, .hint { color: #8c8c8c; }
  button { background: #333; border-color: #555; }
}
)CSS";

}  // namespace

ProblemText problem_text(PageProblem problem, std::string_view host, bool chinese) {
  std::pair<std::string_view, std::string_view> text;  // title, sentence with {host}
  switch (problem) {
    case PageProblem::Refused:
      text = chinese ? std::pair{"网站没有响应", "{host} 的服务器拒绝了连接，它可能正在重启或已停止运行。"}
                     : std::pair{"The site isn't answering",
                                 "The server at {host} refused the connection; it may be restarting or down."};
      break;
    case PageProblem::HostNotFound:
      text = chinese ? std::pair{"找不到该网站", "无法找到 {host} 的地址，请检查你的网络连接。"}
                     : std::pair{"Can't find the site",
                                 "The address of {host} could not be found; check your network connection."};
      break;
    case PageProblem::TimedOut:
      text = chinese ? std::pair{"网站响应超时", "{host} 没有及时响应。"}
                     : std::pair{"The site took too long to answer", "{host} did not respond in time."};
      break;
    case PageProblem::Offline:
      text = chinese ? std::pair{"你已离线", "你的电脑无法连接到 {host} 所在的网络。"}
                     : std::pair{"You're offline", "Your computer can't reach the network {host} is on."};
      break;
    case PageProblem::Reset:
      text = chinese ? std::pair{"连接已中断", "页面传送完成之前，与 {host} 的连接被关闭了。"}
                     : std::pair{"The connection was interrupted",
                                 "The connection to {host} closed before the page arrived."};
      break;
    case PageProblem::LoadFailed:
      text = chinese ? std::pair{"无法加载页面", "从 {host} 加载页面时出错了。"}
                     : std::pair{"The page couldn't be loaded", "Something went wrong while loading the page from {host}."};
      break;
    case PageProblem::Certificate:
      text = chinese ? std::pair{"此连接不安全", "与 {host} 的连接不安全，因此没有加载页面。"}
                     : std::pair{"This connection is not secure",
                                 "The connection to {host} is not secure, so the page was not loaded."};
      break;
    case PageProblem::Crashed:
      text = chinese ? std::pair{"页面停止运行", "页面在短时间内两次意外停止。"}
                     : std::pair{"The page stopped working", "The page stopped unexpectedly twice in a short time."};
      break;
  }
  return {std::string(text.first), with_host(text.second, host)};
}

std::vector<std::string> certificate_reasons(unsigned tls_flags, bool chinese) {
  struct Reason {
    unsigned flag;
    std::string_view english;
    std::string_view chinese;
  };
  static constexpr std::array reasons{
      Reason{G_TLS_CERTIFICATE_UNKNOWN_CA, "The site's certificate is not issued by an authority this computer trusts.",
             "该网站的证书不是由本机信任的机构签发的。"},
      Reason{G_TLS_CERTIFICATE_BAD_IDENTITY, "The site's certificate was issued for a different site name.",
             "该网站的证书是为另一个网站名称签发的。"},
      Reason{G_TLS_CERTIFICATE_NOT_ACTIVATED, "The site's certificate is not valid yet.", "该网站的证书尚未生效。"},
      Reason{G_TLS_CERTIFICATE_EXPIRED, "The site's certificate has expired.", "该网站的证书已过期。"},
      Reason{G_TLS_CERTIFICATE_REVOKED, "The site's certificate has been revoked.", "该网站的证书已被吊销。"},
      Reason{G_TLS_CERTIFICATE_INSECURE, "The site's certificate uses an insecure algorithm.", "该网站的证书使用了不安全的算法。"},
      Reason{G_TLS_CERTIFICATE_GENERIC_ERROR, "The site's certificate could not be checked.", "无法验证该网站的证书。"},
  };
  std::vector<std::string> words;
  for (const auto& reason : reasons) {
    if (tls_flags & reason.flag) words.emplace_back(chinese ? reason.chinese : reason.english);
  }
  if (words.empty()) words.emplace_back(chinese ? "该网站的证书未被接受。" : "The site's certificate was not accepted.");
  return words;
}

std::string page_reloaded_toast(bool chinese) {
  return chinese ? "页面意外停止，已重新加载。" : "The page stopped unexpectedly and was reloaded.";
}

std::string html_escape(std::string_view text) {
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string escaped;
  for (const char* c = valid; *c != '\0'; ++c) {
    switch (*c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += *c;
    }
  }
  return escaped;
}

std::string address_host(std::string_view address) {
  std::string text(address);
  g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  return host != nullptr && *host != '\0' ? std::string(host) : text;
}

std::string render_error_page(const ErrorPageContent& content, bool chinese) {
  const Words& words = chinese ? chinese_words : english_words;
  ProblemText text = problem_text(content.problem, address_host(content.address), chinese);
  std::string html = "<!doctype html><html lang=\"";
  html += chinese ? "zh" : "en";
  // Nothing may be fetched, framed or submitted; only the buttons' own handlers run.
  html += "\"><head><meta charset=\"utf-8\">"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'; script-src 'unsafe-inline'; form-action 'none'\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  html += html_escape(text.title);
  html += "</title><style>";
  html += style;
  html += "</style></head><body><main><h1>";
  html += html_escape(text.title);
  html += "</h1><p class=\"sentence\">";
  html += html_escape(text.sentence);
  html += "</p>";
  if (content.problem == PageProblem::Certificate) {
    html += "<ul class=\"reasons\">";
    for (const auto& reason : certificate_reasons(content.tls_flags, chinese)) html += "<li>" + html_escape(reason) + "</li>";
    html += "</ul>";
  }
  html += "<p class=\"address\" title=\"" + html_escape(words.address) + "\">" + html_escape(content.address) + "</p>";
  if (!content.detail.empty()) html += "<p class=\"detail\">" + html_escape(content.detail) + "</p>";
  html += "<div class=\"actions\">";
  if (content.offer_back) {
    html += "<button type=\"button\" onclick=\"history.back()\">" + html_escape(words.back) + "</button>";
  }
  html += "<button type=\"button\" class=\"primary\" autofocus onclick=\"location.reload()\">" +
          html_escape(words.try_again) + "</button></div>";
  if (retries_by_itself(content.problem)) html += "<p class=\"hint\">" + html_escape(words.retrying) + "</p>";
  html += "</main></body></html>";
  return html;
}

}  // namespace zorvane
