// The download bar: one line per running download at the bottom of the window, below the page
// (the page is made smaller, never covered). Lines are drawn on the main thread only; workers
// reach them through the main-loop queue.

#define G_LOG_DOMAIN "zorvane-downloads"

#include <chrono>
#include <mutex>

#include "core/download_progress.h"
#include "shell/download_bar.h"
#include "shell/tasks.h"
#include "util/i18n.h"

namespace zorvane::shell {

struct DownloadLine {
  WindowRef window;
  std::string file_name;
  std::function<void()> on_cancel;
  // Passed with last_drawn to progress_due, so how often a line is redrawn is measured from when
  // the line was opened.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::mutex mutex;  // guards last_drawn, updated from any thread
  std::optional<std::chrono::steady_clock::time_point> last_drawn;

  // Main thread only.
  GRef<GtkWidget> row;
  // Set by make_row together with row; the label belongs to row's widget tree and is only used
  // while row is set.
  GtkLabel* progress = nullptr;

  // On the main thread (open_download_line makes the line main_thread_shared).
  ~DownloadLine() {
    // row stays empty when the line was never drawn or its window had no bar, so there is nothing
    // to remove.
    if (!row) return;
    g_debug("download line ended: %s", file_name.c_str());
    // The parent is read before destroying, since a destroyed row is no longer in the bar.
    GtkWidget* bar = gtk_widget_get_parent(row.get());
    gtk_widget_destroy(row.get());
    if (!bar) return;
    GList* rest = gtk_container_get_children(GTK_CONTAINER(bar));
    // When the last row is gone the bar is hidden again, so an empty bar takes no space.
    if (!rest) gtk_widget_hide(bar);
    g_list_free(rest);
  }
};

namespace {

void on_cancel_clicked(GtkButton* button, gpointer data) {
  // data is the weak_ptr made in make_row; it fails to lock once the line has ended, and the click
  // is then ignored.
  auto line = static_cast<std::weak_ptr<DownloadLine>*>(data)->lock();
  if (!line) return;
  // Greyed out so a second click cannot cancel again.
  gtk_widget_set_sensitive(GTK_WIDGET(button), FALSE);
  g_debug("download line cancelled: %s", line->file_name.c_str());
  if (line->on_cancel) line->on_cancel();
}

// The line's widgets, made on its first drawing.
void make_row(const std::shared_ptr<DownloadLine>& line) {
  GtkBox* bar = line->window->download_bar;
  // Without a bar no row is made; draw then returns, and each later draw tries again.
  if (!bar) return;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_start(row, 12);
  gtk_widget_set_margin_end(row, 6);
  gtk_widget_set_margin_top(row, 3);
  gtk_widget_set_margin_bottom(row, 3);
  GtkWidget* name = gtk_label_new(line->file_name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(name), 0);
  GtkWidget* progress = gtk_label_new("");
  // A fixed width keeps the row from shifting as the progress text changes length.
  gtk_label_set_width_chars(GTK_LABEL(progress), 9);
  gtk_label_set_xalign(GTK_LABEL(progress), 1);
  GtkWidget* cancel = gtk_button_new_with_mnemonic(_("_Cancel"));
  // The button holds only a weak_ptr, so it never keeps the line alive; the destroy callback frees
  // it when the handler is disconnected.
  g_signal_connect_data(
      cancel, "clicked", G_CALLBACK(guarded<on_cancel_clicked>), new std::weak_ptr<DownloadLine>(line),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<DownloadLine>*>(data); }, GConnectFlags(0));
  gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(bar, row, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  gtk_widget_show(GTK_WIDGET(bar));
  // share adds a reference of the line's own, so the row stays valid until the destructor destroys
  // it.
  line->row = GRef<GtkWidget>::share(row);
  line->progress = GTK_LABEL(progress);
}

void draw(const std::shared_ptr<DownloadLine>& line, const std::string& text) {
  if (!line->row) make_row(line);
  if (!line->row) return;
  gtk_label_set_text(line->progress, text.c_str());
  g_debug("download line: %s %s", line->file_name.c_str(), text.c_str());
}

}  // namespace

void attach_download_bar(Window& window, GtkBox* box) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Below the page: the first child packed at the end is the lowest.
  gtk_box_pack_end(box, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar, 0);
  // Keeps a show_all on the window from revealing the empty bar; make_row shows it explicitly.
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_widget_hide(bar);
  window.download_bar = GTK_BOX(bar);
}

std::shared_ptr<DownloadLine> open_download_line(const WindowRef& window, std::string file_name,
                                                 std::function<void()> on_cancel) {
  // A null line is returned, which update_download_line accepts and ignores.
  if (!window) return nullptr;
  auto line = main_thread_shared(new DownloadLine, window->main_thread);
  line->window = window;
  line->file_name = std::move(file_name);
  line->on_cancel = std::move(on_cancel);
  return line;
}

void update_download_line(const std::shared_ptr<DownloadLine>& line, std::uint64_t received,
                          std::optional<std::uint64_t> total) {
  if (!line) return;
  {
    // Only the due check and its timestamp are locked, so two threads updating at once cannot both
    // draw for the same moment.
    std::lock_guard lock(line->mutex);
    auto now = std::chrono::steady_clock::now();
    // An update that is not due is dropped, not queued; the next due one shows the newer numbers.
    if (!progress_due(line->started, line->last_drawn, now)) return;
    line->last_drawn = now;
  }
  std::string text = download_progress_text(received, total);
  if (on_main_thread(*line->window)) {
    draw(line, text);
    return;
  }
  // The task holds a weak_ptr, so a draw queued after the line ended does nothing.
  run_on_main([weak = std::weak_ptr<DownloadLine>(line), text = std::move(text)] {
    if (auto held = weak.lock()) draw(held, text);
  });
}

}  // namespace zorvane::shell
