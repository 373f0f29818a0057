// Find in page: a search bar at the top of the window over WebKit's find controller. The
// controller reports how many matches there are and when a search lands on one; which one
// it is (the "3" of "3 of 12") is counted here.

#include <deque>
#include <string_view>

#include "shell/find_bar.h"
#include "shell/signal_connections.h"
#include "shell/window_verbs.h"
#include "util/i18n.h"

namespace zorvane::shell {

// Counting stops here; more shows as "1000+".
constexpr unsigned match_limit = 1000;

enum class FindMove { NewSearch, Next, Previous };

struct FindBar {
  Window* window = nullptr;                    // the window owns the bar and lives until the process ends
  WebKitFindController* controller = nullptr;  // owned by the view
  GtkSearchBar* bar = nullptr;                 // owned by the widget tree
  GtkEntry* entry = nullptr;
  GtkLabel* count_label = nullptr;

  // The field's text the searches below were made for.
  std::string text;
  std::optional<MatchCount> count;
  std::optional<unsigned> current;
  // Searches sent to the web process and not yet answered, oldest first; they are
  // answered in the order they were sent.
  std::deque<FindMove> moves_in_flight;
  // Counts asked for and not yet answered: only the answer to the last one is current.
  unsigned counts_in_flight = 0;
  // The field's text stays selected until the user acts in the field, so typing replaces it.
  bool keep_text_selected = false;
  SignalConnections connections{this};  // last: its handlers go first
};

namespace {

constexpr auto find_options =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);

// --- Work-around: WebKit searches from the page's selection --------------------------------
// WebKit starts a search after the page's selection, which after a search is the last match:
// with the selection left, each typed letter would move one match further and the index would
// be unknown. Without it the search lands on the first match. The script runs in a world of
// its own, out of the page's reach, and reaches the web process before the search does. Can go
// once the find controller can start a search at the top (WebKitGTK 2.50 has no such option).
void clear_page_selection(FindBar& find) {
  static constexpr std::string_view clear_selection = "getSelection().removeAllRanges()";
  run_page_script(find.window->view.get(), clear_selection, "zorvane-find");
}

// --- Work-around: one primary selection for the field and the page ----------------------
// Under X11 the field and the page share one primary selection. A search selects the match it
// lands on, which takes the selection from the field; taking it back makes WebKit collapse the
// page's selection, so the match would no longer show as selected. The field leaves the
// selection to the page, and its kept text is selected again just before a key that edits it,
// so typing still replaces it. Can go with a toolkit whose fields keep a selection of their own.
void select_kept_text_before_editing(FindBar& find, const GdkEventKey& event) {
  if (event.is_modifier) return;
  if (find.keep_text_selected && !gtk_editable_get_selection_bounds(GTK_EDITABLE(find.entry), nullptr, nullptr)) {
    gtk_editable_select_region(GTK_EDITABLE(find.entry), 0, -1);
  }
  find.keep_text_selected = false;
}

// --- End of the work-arounds ------------------------------------------------------------------

void show_count(FindBar& find) {
  std::string text = match_count_text(find.text.empty(), find.count, find.current);
  gtk_label_set_text(find.count_label, text.c_str());
}

void search_anew(FindBar& find) {
  find.text = gtk_entry_get_text(find.entry);
  find.count.reset();
  find.current.reset();
  if (find.text.empty()) {
    find.moves_in_flight.clear();
    webkit_find_controller_search_finish(find.controller);
  } else {
    ++find.counts_in_flight;
    webkit_find_controller_count_matches(find.controller, find.text.c_str(), find_options, match_limit);
    clear_page_selection(find);
    find.moves_in_flight.push_back(FindMove::NewSearch);
    webkit_find_controller_search(find.controller, find.text.c_str(), find_options, match_limit);
  }
  show_count(find);
}

void move(FindBar& find, FindDirection direction) {
  if (find.text.empty() || (find.count && find.count->total == 0)) return;
  if (direction == FindDirection::Next) {
    find.moves_in_flight.push_back(FindMove::Next);
    webkit_find_controller_search_next(find.controller);
  } else {
    find.moves_in_flight.push_back(FindMove::Previous);
    webkit_find_controller_search_previous(find.controller);
  }
}

void on_counted_matches(WebKitFindController*, guint match_count, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (find.counts_in_flight > 0) --find.counts_in_flight;
  if (find.counts_in_flight > 0) return;  // an answer for an older text
  find.count = match_count == G_MAXUINT ? MatchCount{match_limit, true} : MatchCount{match_count, false};
  if (find.current && *find.current > find.count->total) find.current = find.count->total;
  show_count(find);
}

void on_found_text(WebKitFindController*, guint, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (find.moves_in_flight.empty()) return;
  FindMove move = find.moves_in_flight.front();
  find.moves_in_flight.pop_front();
  // A new search lands on the first match (see search_anew).
  unsigned total = find.count ? find.count->total : match_limit;
  if (move == FindMove::NewSearch) {
    find.current = 1;
  } else {
    find.current =
        step_match(find.current, total, move == FindMove::Next ? FindDirection::Next : FindDirection::Previous);
  }
  show_count(find);
}

void on_failed_to_find_text(WebKitFindController*, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (!find.moves_in_flight.empty()) find.moves_in_flight.pop_front();
  find.current.reset();
  show_count(find);
}

void on_search_changed(GtkSearchEntry*, gpointer data) {
  search_anew(*static_cast<FindBar*>(data));
}

gboolean on_entry_button_press(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<FindBar*>(data)->keep_text_selected = false;
  return FALSE;
}

gboolean on_entry_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter) {
    // The field takes the key after this, with the kept text selected.
    select_kept_text_before_editing(find, *event);
    return FALSE;
  }
  find.keep_text_selected = false;
  // Typing runs the search only after a short pause; Enter right after typing finds at once.
  if (find.text != gtk_entry_get_text(find.entry)) {
    search_anew(find);
  } else {
    move(find, (event->state & GDK_SHIFT_MASK) != 0 ? FindDirection::Previous : FindDirection::Next);
  }
  return TRUE;
}

// Esc in the field. The bar is not tied to the field through GtkSearchBar, which would
// empty it on closing: the text is kept for the next time, as browsers do.
void on_stop_search(GtkSearchEntry*, gpointer data) {
  gtk_search_bar_set_search_mode(static_cast<FindBar*>(data)->bar, FALSE);
}

void on_previous_clicked(GtkButton*, gpointer data) {
  move(*static_cast<FindBar*>(data), FindDirection::Previous);
}

void on_next_clicked(GtkButton*, gpointer data) {
  move(*static_cast<FindBar*>(data), FindDirection::Next);
}

// Closing (Esc in the field, the close button) takes the highlights away and gives the
// focus back to the page; the found text stays selected there.
void on_search_mode_changed(GObject*, GParamSpec*, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(find.bar)) return;
  find.keep_text_selected = false;
  find.moves_in_flight.clear();
  webkit_find_controller_search_finish(find.controller);
  gtk_widget_grab_focus(GTK_WIDGET(find.window->view.get()));
}

// The matches of a new page are counted again.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    find.count.reset();
    find.current.reset();
    show_count(find);
  } else if (event == WEBKIT_LOAD_FINISHED && gtk_search_bar_get_search_mode(find.bar) && !find.text.empty()) {
    search_anew(find);
  }
}

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

void attach_find_bar(Window& window, GtkBox* box) {
  auto find = std::make_shared<FindBar>();
  find->window = &window;
  find->controller = webkit_web_view_get_find_controller(window.view.get());

  GtkWidget* entry = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 28);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), _("Find in page"));
  GtkWidget* count = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(count), 12);
  gtk_style_context_add_class(gtk_widget_get_style_context(count), GTK_STYLE_CLASS_DIM_LABEL);
  GtkWidget* previous = icon_button("go-up-symbolic", _("Previous match (Shift+Enter)"));
  GtkWidget* next = icon_button("go-down-symbolic", _("Next match (Enter)"));

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), count, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);

  GtkWidget* bar = gtk_search_bar_new();
  gtk_container_add(GTK_CONTAINER(bar), row);
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar), TRUE);
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);

  find->bar = GTK_SEARCH_BAR(bar);
  find->entry = GTK_ENTRY(entry);
  find->count_label = GTK_LABEL(count);
  SignalConnections& connections = find->connections;
  connections.connect(entry, "search-changed", G_CALLBACK(guarded<on_search_changed>));
  connections.connect(entry, "key-press-event", G_CALLBACK(guarded<on_entry_key_press>));
  connections.connect(entry, "button-press-event", G_CALLBACK(guarded<on_entry_button_press>));
  connections.connect(entry, "stop-search", G_CALLBACK(guarded<on_stop_search>));
  connections.connect(previous, "clicked", G_CALLBACK(guarded<on_previous_clicked>));
  connections.connect(next, "clicked", G_CALLBACK(guarded<on_next_clicked>));
  connections.connect(bar, "notify::search-mode-enabled", G_CALLBACK(guarded<on_search_mode_changed>));
  connections.connect(find->controller, "counted-matches", G_CALLBACK(guarded<on_counted_matches>));
  connections.connect(find->controller, "found-text", G_CALLBACK(guarded<on_found_text>));
  connections.connect(find->controller, "failed-to-find-text", G_CALLBACK(guarded<on_failed_to_find_text>));
  connections.connect(window.view.get(), "load-changed", G_CALLBACK(guarded<on_load_changed>));
  window.find_bar = std::move(find);
}

void open_find_bar(Window& window) {
  FindBar& find = *window.find_bar;
  bool was_open = gtk_search_bar_get_search_mode(find.bar);
  gtk_search_bar_set_search_mode(find.bar, TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(find.entry));
  gtk_editable_select_region(GTK_EDITABLE(find.entry), 0, -1);
  find.keep_text_selected = true;
  // Closing took the highlights away; a text kept from before is searched again.
  if (!was_open && gtk_entry_get_text_length(find.entry) > 0) search_anew(find);
}

void find_again(Window& window, FindDirection direction) {
  FindBar& find = *window.find_bar;
  if (!gtk_search_bar_get_search_mode(find.bar)) {
    open_find_bar(window);
    return;
  }
  if (find.text != gtk_entry_get_text(find.entry)) {
    search_anew(find);
  } else {
    move(find, direction);
  }
}

}  // namespace zorvane::shell
