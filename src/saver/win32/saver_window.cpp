// The saver window: one borderless topmost window over the whole virtual
// screen in the background colour, the ring fields drawn on it as the
// monitor layout says (one a monitor, one across them all, or the primary's
// alone), and the window's events and wait that the saver run
// (saver/saver_run.h) steps its frames between, letting the events run once
// per frame. Input and the exit rules are the saver session's.
#include <windows.h>
#include <windowsx.h>
#include <mmsystem.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/clock_win32.h"
#include "platform/win32/dev_switches.h"
#include "saver/win32/gdi_surface.h"
#include "saver/win32/raster_surface.h"
#include "platform/win32/handles.h"
#include "platform/win32/mci_win32.h"
#include "platform/win32/sound_player_win32.h"
#include "platform/win32/win_text.h"
#include "platform/win32/window_class.h"
#include "saver/geometry.h"
#include "saver/saver_run.h"
#include "saver/saver_session.h"
#include "saver/surface_choice.h"
#include "sound/background_music.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

constexpr UINT_PTR Mp3_Timer = 1; // restarts a finished MP3, every 1000 ms
constexpr UINT_PTR Cd_Timer = 2;  // watches the audio CD, every 200 ms
constexpr wchar_t Class_Name[] = L"Spirelle_S";

// The frame targets of one drawing way, one a field, in the fields' order.
struct Field_Targets {
    std::vector<std::unique_ptr<win32::Gdi_Target>> each;
    Field_Targets() = default;
    Field_Targets(const Field_Targets&) = delete;
    Field_Targets& operator=(const Field_Targets&) = delete;
    // The last made is undone first: targets that draw straight onto the
    // window put back, in turn, what the one before them selected into its DC.
    ~Field_Targets() {
        while (!each.empty())
            each.pop_back();
    }
};

struct Saver_Window {
    Saver_Session& session;
    Background_Music& music;
    // Mouse positions are taken relative to the first field's top-left, as
    // pixels of the picture it draws on.
    std::int32_t mouse_x = 0, mouse_y = 0;
    win32::Brush background;
    HWND hwnd = nullptr;
    Field_Targets* targets = nullptr; // set while the frame loop runs

    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp);
};

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
            {{r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

// Every monitor of the desktop, in physical pixels (the process is DPI-aware),
// in the order the system lists them.
Saver_Geometry desktop_geometry(std::vector<Monitor>& monitors, Monitor_Layout layout) {
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty())
        monitors.push_back(
            {{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, true});
    return saver_geometry(monitors, layout);
}

// A hidden switch for measuring: SPIRELLE_DRAW=gdi draws straight onto the
// window, =bitmap through a GDI memory bitmap, =raster through the software
// rasteriser. Without it, the fastest under measurement (scripts/bench): the
// rasteriser, about two and a half times the frames of the others unpaced and
// under a third of their processor time when paced.
win32::Draw_Way draw_way() {
    const std::wstring v = win32::environment_variable(L"SPIRELLE_DRAW");
    if (v == L"gdi") return win32::Draw_Way::Window;
    if (v == L"bitmap") return win32::Draw_Way::Bitmap;
    return win32::Draw_Way::Raster;
}

const char* layout_name(Monitor_Layout layout) {
    return layout == Monitor_Layout::Across    ? "across"
           : layout == Monitor_Layout::Primary ? "primary"
                                               : "each";
}

const char* way_name(win32::Draw_Way way) {
    return way == win32::Draw_Way::Window   ? "gdi"
           : way == win32::Draw_Way::Bitmap ? "bitmap"
                                            : "raster";
}

// The drawing ways to try, the one asked for first, then the others from
// the most memory to none beyond the window.
std::vector<win32::Draw_Way> ways_to_try(win32::Draw_Way preferred) {
    std::vector<win32::Draw_Way> ways{preferred};
    for (const auto way :
         {win32::Draw_Way::Raster, win32::Draw_Way::Bitmap, win32::Draw_Way::Window})
        if (way != preferred) ways.push_back(way);
    return ways;
}

std::unique_ptr<win32::Gdi_Target> make_target(win32::Draw_Way way, HDC dc,
                                               win32::Field_Place place, Colour background) {
    return way == win32::Draw_Way::Raster ? win32::make_raster_target(dc, place, background)
                                          : win32::make_gdi_target(way, dc, place, background);
}

// A target of the one way for every field, or none at all (nullptr or
// std::bad_alloc) when the memory of one of them cannot be had: the whole
// window draws one way.
std::unique_ptr<Field_Targets> make_targets(win32::Draw_Way way, HDC dc,
                                            const std::vector<Window_Field>& fields,
                                            Colour background) {
    if (win32::memory_refused(way_name(way))) throw std::bad_alloc();
    auto targets = std::make_unique<Field_Targets>();
    targets->each.reserve(fields.size());
    for (const Window_Field& f : fields) {
        auto t = make_target(way, dc, {f.x, f.y, f.width, f.height}, background);
        if (!t) return nullptr;
        targets->each.push_back(std::move(t));
    }
    return targets;
}

LRESULT Saver_Window::handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    Saver_Session& s = session;

    switch (msg) {
    case WM_MOUSEMOVE:
        Saver_Mouse_Move(s, static_cast<float>(GET_X_LPARAM(lp) - mouse_x),
                         static_cast<float>(GET_Y_LPARAM(lp) - mouse_y));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        Saver_Mouse_Down(s);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: // Alt and F10 are keys like any other; Alt+F4 ends through here too
        Saver_Key_Down(s, static_cast<int>(wp));
        return 0;
    case WM_TIMER:
        if (wp == Cd_Timer && s.cd_timer_enabled) {
            if (!music.cd_tick()) {
                KillTimer(w, Cd_Timer);
                s.cd_timer_enabled = false;
            }
        } else if (wp == Mp3_Timer) {
            music.mp3_tick();
        }
        return 0;
    case WM_SYSCOMMAND:
        // Already saving the screen: do not start a saver again.
        if ((wp & 0xFFF0) == SC_SCREENSAVE) return 0;
        break;
    case WM_CLOSE: // a close request is an exit like any input: the password rules apply
        End_Saver(s);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wp) Force_End_Saver(s);
        return 0;
    case WM_ERASEBKGND: {
        // The window's own DC may carry the field's clip (drawing straight onto the
        // window); the background covers every monitor all the same.
        const HDC dc = reinterpret_cast<HDC>(wp);
        const int saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        RECT r;
        GetClientRect(w, &r);
        FillRect(dc, &r, background.get());
        RestoreDC(dc, saved);
        return 1;
    }
    case WM_PAINT: {
        // The bitmap and rasteriser ways keep each field's picture, so a damaged
        // part comes back as it was instead of in the background colour: the
        // copy is there anyway, and the tubes keep no hole where a window
        // passed over them.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (targets)
            for (const auto& t : targets->each)
                t->repaint(dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_DESTROY:
        // Destroyed from outside (the normal way ends the session first).
        Force_End_Saver(s);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// Lets every pending window event run, once. False when an exit has run and
// the window is to close.
bool let_events_run(Saver_Window& sw) {
    MSG m;
    while (!sw.session.ended && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            Force_End_Saver(sw.session);
            break;
        }
        DispatchMessageW(&m);
    }
    return !sw.session.ended;
}

// The system timer at 1 ms while the frames are paced, so that a wait of a
// few milliseconds is not stretched to the default tick of about 16 ms.
class Timer_Resolution {
  public:
    explicit Timer_Resolution(bool fine) : fine_(fine) {
        if (fine_) timeBeginPeriod(1);
    }
    ~Timer_Resolution() {
        if (fine_) timeEndPeriod(1);
    }
    Timer_Resolution(const Timer_Resolution&) = delete;
    Timer_Resolution& operator=(const Timer_Resolution&) = delete;

  private:
    bool fine_;
};

// Seconds since this process was made, as the system counts them.
double seconds_since_creation() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimeAsFileTime(&now); // the precise one needs Windows 8
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 1e7; // 100 ns units
}

// What the saver run gets of the window: its events, its wait (which takes
// input as it comes) and the moments the frame log is written.
class Window_Events final : public Run_Events {
  public:
    Window_Events(Saver_Window& sw, std::function<void()> at_limit)
        : sw_(sw), at_limit_(std::move(at_limit)) {}
    bool let_events_run() override { return spirelle::let_events_run(sw_); }
    void wait(std::int64_t timeout_ns) override {
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout_ns < 0 ? INFINITE : whole_ms_up(timeout_ns),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    double first_frame_shown() override {
        GdiFlush();
        return seconds_since_creation();
    }
    void frame_limit_reached() override { at_limit_(); }

  private:
    Saver_Window& sw_;
    std::function<void()> at_limit_;
};

// Ring_Loop: the saver run's frames (a frame, its presentation, one event
// yield, the twirl, then the wait for the next frame time, during which input
// is handled as it comes) until the saver has ended. At the frame limit (if
// any) it stops drawing and calls at_limit.
void Ring_Loop(Saver_Window& sw, Saver_Run& run, std::function<void()> at_limit) {
    // The system timer at 1 ms only while paced frames are drawn.
    Timer_Resolution resolution(run.drawing() && run.paced());
    Window_Events events(sw, std::move(at_limit));
    run.run(events);
}

// SPIRELLE_FRAME_LOG names a file that gets the run's lines (the frame count,
// the time from the first frame to the exit or to the frame limit, when the
// log is written there too, the time spent waiting, the time from the
// process's start to the first frame shown and, with SPIRELLE_STEADY_AFTER,
// the steady state's), then the drawing way and the geometry, for the
// benchmark and the end-to-end tests:
//     way raster
//     monitors 3
//     window -1920 0 5760 1080     (left top width height, virtual screen)
//     field 1920 0 1920 1080       (the first field: x y width height in the window)
//     layout each                  (each, across or primary)
//     fields 3
//     field_1 1920 0 1920 1080     (every field in drawing order, field_1 the first)
//     field_2 0 0 1920 1080 ...
void write_frame_log(const Run_Stats& stats, const char* way, const Saver_Geometry& g,
                     Monitor_Layout layout, std::size_t monitors) {
    const Window_Field first = g.fields.empty() ? Window_Field{} : g.fields.front();
    std::string text =
        frame_log_text(stats) + log_line("way", way) +
        log_line("monitors", {static_cast<long long>(monitors)}) +
        log_line("window", {g.window.left, g.window.top, g.window.width(), g.window.height()}) +
        log_line("field", {first.x, first.y, first.width, first.height}) +
        log_line("layout", layout_name(layout)) +
        log_line("fields", {static_cast<long long>(g.fields.size())});
    for (std::size_t i = 0; i < g.fields.size(); ++i) {
        const Window_Field& each = g.fields[i];
        text +=
            log_line("field_" + std::to_string(i + 1), {each.x, each.y, each.width, each.height});
    }
    win32::write_frame_log_file(text);
}

} // namespace

int run_saver(App& app, bool saver_switch) {
    const Settings& settings = app.settings;
    win32::Mci_Win32 mci;
    win32::Sound_Player_Win32 player;
    Background_Music music(settings, mci, player);
    Music_Ref<Background_Music> music_ref(music);
    Saver_Session session(app.system, music_ref, saver_switch, app.startup);

    // Each field's Scr_Width, Scr_Height and centre are its monitor's (or the
    // desktop's, across them all); the window covers them all.
    std::vector<Monitor> monitors;
    const Monitor_Layout layout = monitor_layout(settings.Monitor_Layout);
    const Saver_Geometry geo = desktop_geometry(monitors, layout);
    const Colour background = settings.background();
    Saver_Window sw{session, music, geo.fields.empty() ? 0 : geo.fields.front().x,
                    geo.fields.empty() ? 0 : geo.fields.front().y,
                    win32::Brush(CreateSolidBrush(background))};

    WNDCLASSEXW wc{};
    wc.style = CS_OWNDC;
    wc.hInstance = app.instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = Class_Name;
    const auto saver_class = win32::owner_class<Saver_Window>(wc);
    sw.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, Class_Name,
                              win32::widen(Saver_Window_Title).c_str(), WS_POPUP, geo.window.left,
                              geo.window.top, geo.window.width(), geo.window.height(), nullptr,
                              nullptr, app.instance, &sw);
    if (!sw.hwnd) {
        Force_End_Saver(session); // the cursor and the system state come back even so
        return 1;
    }
    session.window = reinterpret_cast<Window_Handle>(sw.hwnd);

    // SPIRELLE_FRAMES=N (hidden, for the end-to-end tests) stops drawing after
    // N frames and writes the frame log then: the window keeps its last
    // picture until the exit, so that two runs compare on the same frame.
    const long long limit = win32::switch_number(L"SPIRELLE_FRAMES");
    win32::Clock_Win32 clock;
    Saver_Run run(settings, clock,
                  {.period = Frame_Period::per_second(settings.Frame_Rate),
                   .frame_limit = limit > 0 ? limit : -1,
                   .steady_after_s = win32::switch_number(L"SPIRELLE_STEADY_AFTER")});

    const Background_Music::Timers timers = music.start();
    if (timers.cd) {
        SetTimer(sw.hwnd, Cd_Timer, 200, nullptr);
        session.cd_timer_enabled = true;
    }
    if (timers.mp3) SetTimer(sw.hwnd, Mp3_Timer, 1000, nullptr);

    ShowWindow(sw.hwnd, SW_SHOWNORMAL);
    SetWindowPos(sw.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    UpdateWindow(sw.hwnd);

    // When the picture or the bitmap of a drawing way cannot be had (a very
    // large monitor, little memory), the next way is taken; without any, the
    // window shows the background colour alone and still ends on input.
    const std::vector<win32::Draw_Way> ways = ways_to_try(draw_way());
    const char* way = "none";
    {
        win32::Window_DC dc(sw.hwnd);
        std::vector<std::function<std::unique_ptr<Field_Targets>()>> makers;
        for (const win32::Draw_Way w : ways)
            makers.push_back([&, w] { return make_targets(w, dc.get(), geo.fields, background); });
        auto chosen = first_surface<std::unique_ptr<Field_Targets>>(makers);
        if (chosen.way < ways.size()) way = way_name(ways[chosen.way]);
        sw.targets = chosen.surface.get();
        // Without targets the window shows its background alone and waits for
        // input. The fields draw in the geometry's order: the primary's first.
        if (sw.targets)
            for (std::size_t i = 0; i < geo.fields.size(); ++i)
                run.add_field(*sw.targets->each[i], geo.fields[i].width, geo.fields[i].height);
        Ring_Loop(sw, run,
                  [&] { write_frame_log(run.stats(), way, geo, layout, monitors.size()); });
        sw.targets = nullptr;
    }
    write_frame_log(run.stats(), way, geo, layout, monitors.size());

    // The exit has run; the program ends, and the window and its timers go
    // with the process. The window is not hidden or destroyed first: hiding a
    // full-screen window can wait on the window manager (two seconds under
    // Wine without one), and the saver must be gone at once.
    Force_End_Saver(session);
    return 0;
}

} // namespace spirelle
