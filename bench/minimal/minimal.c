/* The smallest GTK 3 + WebKitGTK program shaped like ours, as a yardstick for start-up time and
 * memory: one undecorated 340x540 centred window with one web view showing an essentially empty
 * page served from the custom scheme bench://localhost/.
 *
 * With no flags everything is WebKit's default (default web context, default settings). Each
 * flag turns on one lever our program pulls, so its effect can be measured alone:
 *   --ephemeral      an ephemeral website data manager on a web context of its own
 *   --cache-viewer   cache model WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
 *   --accel-never    hardware-acceleration-policy NEVER
 *   --no-page-cache  enable-page-cache FALSE
 *   --two-views      a second, hidden 340x68 window with a web view of its own
 *   --related        (with --two-views) the second view is related to the first, so both share
 *                    one web process
 * Flags are read from the command line and, after it, from the environment variable
 * BENCH_MINIMAL_FLAGS (space-separated), for launchers that cannot pass arguments.
 *
 * With QUILLET_STARTUP_TRACE=1 in the environment, each page reports when its first script ran
 * and the host prints "quillet-trace: page-ready <label> <wall-clock ms since 1970>" to standard
 * error, as our program does ("main" for the shown window, "entry" for the hidden one). */

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body>"
    "<script type=\"module\">"
    "window.webkit?.messageHandlers?.quilletReady?.postMessage("
    "performance.timeOrigin + performance.now());"
    "</script></body></html>";

typedef struct {
  gboolean ephemeral;
  gboolean cache_viewer;
  gboolean accel_never;
  gboolean no_page_cache;
  gboolean two_views;
  gboolean related;
} Levers;

static gboolean apply_flag(Levers* levers, const char* flag) {
  if (strcmp(flag, "--ephemeral") == 0) {
    levers->ephemeral = TRUE;
  } else if (strcmp(flag, "--cache-viewer") == 0) {
    levers->cache_viewer = TRUE;
  } else if (strcmp(flag, "--accel-never") == 0) {
    levers->accel_never = TRUE;
  } else if (strcmp(flag, "--no-page-cache") == 0) {
    levers->no_page_cache = TRUE;
  } else if (strcmp(flag, "--two-views") == 0) {
    levers->two_views = TRUE;
  } else if (strcmp(flag, "--related") == 0) {
    levers->related = TRUE;
  } else {
    fprintf(stderr, "minimal: unknown flag %s\n", flag);
    return FALSE;
  }
  return TRUE;
}

static gboolean parse_levers(int argc, char** argv, Levers* levers) {
  memset(levers, 0, sizeof *levers);
  for (int i = 1; i < argc; i++) {
    if (!apply_flag(levers, argv[i])) return FALSE;
  }
  const char* more = getenv("BENCH_MINIMAL_FLAGS");
  if (more != NULL) {
    gchar** words = g_strsplit_set(more, " \t", -1);
    gboolean ok = TRUE;
    for (gchar** word = words; ok && *word != NULL; word++) {
      if (**word != '\0') ok = apply_flag(levers, *word);
    }
    g_strfreev(words);
    if (!ok) return FALSE;
  }
  if (levers->related && !levers->two_views) {
    fprintf(stderr, "minimal: --related needs --two-views\n");
    return FALSE;
  }
  return TRUE;
}

static void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  (void)user_data;
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)(sizeof kPage - 1), "text/html");
  g_object_unref(stream);
}

static void on_page_ready(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                          gpointer label) {
  (void)manager;
  /* The page's own wall-clock stamp of its first script, in milliseconds since 1970. */
  const double started = jsc_value_to_double(webkit_javascript_result_get_js_value(result));
  fprintf(stderr, "quillet-trace: page-ready %s %.3f\n", (const char*)label, started);
}

/* A view with its own content manager; `related` (may be NULL) lends its web process. */
static WebKitWebView* new_view(WebKitWebContext* context, WebKitSettings* settings,
                               WebKitWebView* related, const char* label, gboolean trace) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (trace) {
    g_signal_connect(content, "script-message-received::quilletReady", G_CALLBACK(on_page_ready),
                     (gpointer)label);
    webkit_user_content_manager_register_script_message_handler(content, "quilletReady");
  }
  /* The first view names the context, a related one takes its context and web process from the
   * first. Settings go in at construction, as our program does; without levers the view makes
   * its own settings: WebKit's defaults. */
  const char* names[3] = {"user-content-manager", related != NULL ? "related-view" : "web-context",
                          "settings"};
  GValue values[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
  g_value_init(&values[0], WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_value_set_object(&values[0], content);
  if (related != NULL) {
    g_value_init(&values[1], WEBKIT_TYPE_WEB_VIEW);
    g_value_set_object(&values[1], related);
  } else {
    g_value_init(&values[1], WEBKIT_TYPE_WEB_CONTEXT);
    g_value_set_object(&values[1], context);
  }
  guint count = 2;
  if (settings != NULL) {
    g_value_init(&values[2], WEBKIT_TYPE_SETTINGS);
    g_value_set_object(&values[2], settings);
    count = 3;
  }
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new_with_properties(WEBKIT_TYPE_WEB_VIEW, count, names, values));
  for (guint i = 0; i < count; i++) g_value_unset(&values[i]);
  g_object_unref(content);
  return view;
}

static GtkWidget* new_window(const char* title, int width, int height, WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), NULL);
  return window;
}

int main(int argc, char** argv) {
  Levers levers;
  if (!parse_levers(argc, argv, &levers)) return 2;
  const gboolean trace = getenv("QUILLET_STARTUP_TRACE") != NULL;

  XInitThreads();
  gdk_set_allowed_backends("x11");
  g_set_prgname("bench-minimal");
  if (!gtk_init_check(NULL, NULL)) {
    fprintf(stderr, "minimal: cannot open the display\n");
    return 1;
  }

  WebKitWebContext* context;
  if (levers.ephemeral) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  } else {
    context = g_object_ref(webkit_web_context_get_default());
  }
  if (levers.cache_viewer) {
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  }
  webkit_web_context_register_uri_scheme(context, "bench", on_request, NULL, NULL);

  WebKitSettings* settings = NULL;
  if (levers.accel_never || levers.no_page_cache) {
    settings = webkit_settings_new();
    if (levers.accel_never) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    if (levers.no_page_cache) webkit_settings_set_enable_page_cache(settings, FALSE);
  }

  WebKitWebView* main_view = new_view(context, settings, NULL, "main", trace);
  GtkWidget* main_window = new_window("Bench", 340, 540, main_view);
  webkit_web_view_load_uri(main_view, "bench://localhost/");
  gtk_widget_show(main_window);

  if (levers.two_views) {
    WebKitWebView* entry_view =
        new_view(context, settings, levers.related ? main_view : NULL, "entry", trace);
    GtkWidget* entry_window = new_window("Bench entry", 340, 68, entry_view);
    webkit_web_view_load_uri(entry_view, "bench://localhost/");
    /* Hidden, but with its X window, as our second window has. */
    gtk_widget_realize(entry_window);
  }

  gtk_main();
  if (settings != NULL) g_object_unref(settings);
  g_object_unref(context);
  return 0;
}
