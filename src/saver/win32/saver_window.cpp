// The saver window: one borderless topmost window over the whole virtual
// screen in the background colour, the ring fields drawn on it as the
// monitor layout says (one a monitor, one across them all, or the primary's
// alone), and the window's events and wait that the saver run
// (saver/saver_run.h) steps its frames between, letting the events run once
// per frame. Input and the exit rules are the saver session's. The system's
// word on the monitors and on the display's power becomes events of the
// display watch (saver/display_watch.h) and changes of the fields' layout
// (saver/layout_change.h).
#include <windows.h>
#include <windowsx.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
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
#include "saver/display_watch.h"
#include "saver/geometry.h"
#include "saver/layout_change.h"
#include "saver/saver_run.h"
#include "saver/saver_session.h"
#include "saver/surface_choice.h"
#include "sound/background_music.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

constexpr UINT_PTR Mp3_Timer = 1;          // restarts a finished MP3, every 1000 ms
constexpr UINT_PTR Cd_Timer = 2;           // watches the audio CD, every 200 ms
constexpr UINT_PTR First_Event_Timer = 16; // SPIRELLE_DISPLAY_EVENTS: one timer an event
constexpr wchar_t Class_Name[] = L"Spirelle_S";
// GUID_CONSOLE_DISPLAY_STATE: the power state of the console's display, a
// DWORD: 0 off, 1 on, 2 dimmed.
constexpr GUID Console_Display_State{
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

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

// The system timer at 1 ms while the frames are paced, so that a wait of a
// few milliseconds is not stretched to the default tick of about 16 ms; back
// at the default while nothing is drawn (the display off), which wakes the
// system less.
class Timer_Resolution {
  public:
    explicit Timer_Resolution(bool fine) { set(fine); }
    ~Timer_Resolution() { set(false); }
    Timer_Resolution(const Timer_Resolution&) = delete;
    Timer_Resolution& operator=(const Timer_Resolution&) = delete;
    void set(bool fine) {
        if (fine == fine_) return;
        fine_ = fine;
        if (fine_)
            timeBeginPeriod(1);
        else
            timeEndPeriod(1);
    }

  private:
    bool fine_ = false;
};

// What the window tells of the display's power and of its layout's changes,
// in the frame log.
struct Display_Counts {
    long long offs = 0;              // times the display went off
    long long while_off = 0;         // frames presented while it was off
    long long full_frames = 0;       // times the whole picture was copied again
    long long layout_changes = 0;    // times the monitors were listed anew
    long long off_at = 0, on_at = 0; // the run's frames when it last went off, came on
};

struct Saver_Window {
    Saver_Session& session;
    Background_Music& music;
    // Mouse positions are taken relative to the first field's top-left, as
    // pixels of the picture it draws on.
    std::int32_t mouse_x = 0, mouse_y = 0;
    win32::Brush background;
    Colour background_colour = 0;
    HWND hwnd = nullptr;
    Monitor_Layout layout = Monitor_Layout::Each;
    std::vector<Monitor> monitors = {}; // as last listed
    Saver_Geometry geo = {};            // the window and the fields they give

    // Set while the frame loop runs. field_run has one entry a field of geo:
    // the index of its field in the run and its target in targets, or none
    // when no target could be had for it (that part shows the background).
    Saver_Run* run = nullptr;
    Timer_Resolution* resolution = nullptr; // fine while paced frames are drawn
    HDC dc = nullptr;                       // the window's own DC, which the targets draw on
    std::optional<win32::Draw_Way> way = {};
    std::unique_ptr<Field_Targets> targets = {};
    std::vector<std::optional<std::size_t>> field_run = {};

    bool relaying = false, relayout_again = false; // relayout() runs; it was asked again meanwhile
    Display_Watch watch = {};
    Display_Counts counts = {};
    std::vector<std::pair<Display_Event, UINT>> planned = {}; // SPIRELLE_DISPLAY_EVENTS

    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    void display_event(Display_Event event);
    void relayout();
    void relayout_once();
    void rearrange(const Layout_Change& change);
    void send_planned(Display_Event event);
};

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
            {{r.left, r.top, r.right, r.bottom},
             (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
             win32::narrow(info.szDevice)});
    }
    return TRUE;
}

// Every monitor of the desktop, in physical pixels (the process is aware of
// each monitor's DPI), in the order the system lists them.
std::vector<Monitor> desktop_monitors() {
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty())
        monitors.push_back(
            {{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, true});
    return monitors;
}

// The display's power state in a power-setting notification; none for another
// setting or a state not known.
std::optional<Display_Event> display_state(LPARAM lp) {
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lp);
    if (!setting || !IsEqualGUID(setting->PowerSetting, Console_Display_State) ||
        setting->DataLength < sizeof(DWORD))
        return std::nullopt;
    DWORD state = 0;
    std::memcpy(&state,
                reinterpret_cast<const unsigned char*>(setting) +
                    offsetof(POWERBROADCAST_SETTING, Data),
                sizeof state);
    switch (state) {
    case 0:
        return Display_Event::Off;
    case 1:
        return Display_Event::On;
    case 2:
        return Display_Event::Dimmed;
    default:
        return std::nullopt;
    }
}

// The registration for the display's power notifications, undone at the end.
class Power_Notification {
  public:
    Power_Notification(HWND w, const GUID& setting)
        : handle_(RegisterPowerSettingNotification(w, &setting, DEVICE_NOTIFY_WINDOW_HANDLE)) {}
    ~Power_Notification() {
        if (handle_) UnregisterPowerSettingNotification(handle_);
    }
    Power_Notification(const Power_Notification&) = delete;
    Power_Notification& operator=(const Power_Notification&) = delete;

  private:
    HPOWERNOTIFY handle_;
};

// SPIRELLE_DISPLAY_EVENTS (hidden, for the end-to-end tests): events the
// window sends itself as the system would, each NAME@MS milliseconds after
// the frame loop starts, separated by commas: off, on and dimmed (the
// display's power notification), woke (the resume from sleep), display (a
// change of the monitors). Words not known are left out.
std::vector<std::pair<Display_Event, UINT>> planned_display_events() {
    std::vector<std::pair<Display_Event, UINT>> planned;
    const std::string text = win32::narrow(win32::environment_variable(L"SPIRELLE_DISPLAY_EVENTS"));
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        from = comma + 1;
        const std::size_t at = item.find('@');
        if (at == std::string::npos) continue;
        const std::string name = item.substr(0, at);
        const long long ms = switch_count(item.substr(at + 1));
        const std::optional<Display_Event> event =
            name == "off"       ? std::optional(Display_Event::Off)
            : name == "on"      ? std::optional(Display_Event::On)
            : name == "dimmed"  ? std::optional(Display_Event::Dimmed)
            : name == "woke"    ? std::optional(Display_Event::Woke)
            : name == "display" ? std::optional(Display_Event::Monitors_Changed)
                                : std::nullopt;
        if (event) planned.emplace_back(*event, static_cast<UINT>(ms));
    }
    return planned;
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
        } else if (wp >= First_Event_Timer && wp - First_Event_Timer < planned.size()) {
            KillTimer(w, wp);
            send_planned(planned[wp - First_Event_Timer].first);
        }
        return 0;
    case WM_DISPLAYCHANGE:
        display_event(Display_Event::Monitors_Changed);
        return 0;
    case WM_DPICHANGED:
        // A monitor's scale changed: the window stays over the whole virtual
        // screen in physical pixels, not over the rectangle the system suggests.
        display_event(Display_Event::Monitors_Changed);
        return 0;
    case WM_POWERBROADCAST:
        if (wp == PBT_APMRESUMEAUTOMATIC) {
            display_event(Display_Event::Woke);
        } else if (wp == PBT_POWERSETTINGCHANGE) {
            if (const std::optional<Display_Event> e = display_state(lp)) display_event(*e);
        }
        return TRUE;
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
        // Nothing is shown while the display is off; it gets a full frame when
        // it comes on.
        if (!watch.drawing()) return 1;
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
        HDC paint_dc = BeginPaint(w, &ps);
        if (targets && watch.drawing())
            for (const auto& t : targets->each)
                t->repaint(paint_dc);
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

// The display watch's answer to an event: the run paused or going on, the
// monitors listed anew, the whole picture copied again. Before the frame loop
// runs there is nothing to pause or lay out.
void Saver_Window::display_event(Display_Event event) {
    const bool was_drawing = watch.drawing();
    const Display_Response r = watch.on(event);
    if (!run) return;
    const long long frames = run->stats().frames;
    if (was_drawing && !r.draw) {
        ++counts.offs;
        counts.off_at = frames;
    } else if (!was_drawing && r.draw) {
        counts.while_off += frames - counts.off_at;
        counts.on_at = frames;
    }
    run->set_paused(!r.draw);
    if (r.enumerate) relayout();
    // After the layout: it may have started fields that draw.
    if (resolution) resolution->set(r.draw && run->drawing() && run->paced());
    if (r.full_frame) {
        ++counts.full_frames;
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// The top-left of the first field on the screen: mouse positions are taken
// from it.
POINT mouse_origin(const Saver_Geometry& g) {
    const Window_Field first = g.fields.empty() ? Window_Field{} : g.fields.front();
    return {g.window.left + first.x, g.window.top + first.y};
}

// The monitors listed again, the window moved over the new virtual screen and
// the fields laid out on it: those of the monitors that remain go on where
// they now lie, new monitors get fields of their own, removed ones lose theirs.
void Saver_Window::relayout() {
    // Moving the window can send WM_DPICHANGED, which lays out again: that
    // one waits until this one has set the fields, then runs on what it left.
    if (relaying) {
        relayout_again = true;
        return;
    }
    relaying = true;
    do {
        relayout_again = false;
        relayout_once();
    } while (relayout_again);
    relaying = false;
}

void Saver_Window::relayout_once() {
    std::vector<Monitor> now = desktop_monitors();
    const Layout_Change change = change_layout(monitors, now, layout);
    ++counts.layout_changes;
    const Screen_Rect& w = change.geometry.window;
    SetWindowPos(hwnd, HWND_TOPMOST, w.left, w.top, w.width(), w.height(), SWP_NOACTIVATE);
    if (targets)
        rearrange(change);
    else
        field_run.assign(change.geometry.fields.size(), std::nullopt);
    // A cursor that stays where it is must not read as a movement: every
    // coordinate may have shifted (a new primary monitor is at 0,0).
    reanchor(session);
    const POINT after = mouse_origin(change.geometry);
    mouse_x = after.x - w.left;
    mouse_y = after.y - w.top;
    monitors = std::move(now);
    geo = change.geometry;
}

// The targets of the new fields: a kept field's own target moved to its new
// place (its picture with it), a new target for every other one. The targets
// that go are undone, the last made first, before any new one is made: those
// that draw straight onto the window restore its DC in that order.
void Saver_Window::rearrange(const Layout_Change& change) {
    const std::vector<Window_Field>& fields = change.geometry.fields;
    std::vector<std::unique_ptr<win32::Gdi_Target>> next(fields.size());
    std::vector<std::optional<std::size_t>> kept_run(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!change.kept_from[i]) continue;
        kept_run[i] = field_run[*change.kept_from[i]];
        if (!kept_run[i]) continue;
        auto& old = targets->each[*kept_run[i]];
        if (old->move_to(fields[i].x, fields[i].y)) next[i] = std::move(old);
    }
    while (!targets->each.empty())
        targets->each.pop_back();

    std::vector<Saver_Run::Field_Plan> plan;
    field_run.assign(fields.size(), std::nullopt);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Window_Field& f = fields[i];
        if (!next[i]) {
            try {
                next[i] = make_target(*way, dc, {f.x, f.y, f.width, f.height}, background_colour);
            } catch (const std::bad_alloc&) {
            }
        }
        if (!next[i]) continue; // no memory for it: that monitor shows the background
        field_run[i] = plan.size();
        plan.push_back(
            {.kept = kept_run[i], .target = next[i].get(), .width = f.width, .height = f.height});
        targets->each.push_back(std::move(next[i]));
    }
    run->rearrange_fields(plan);
}

// A planned event, sent to the window as the system sends it.
void Saver_Window::send_planned(Display_Event event) {
    switch (event) {
    case Display_Event::Off:
    case Display_Event::On:
    case Display_Event::Dimmed: {
        // The setting's data (a DWORD) runs on past the structure's one byte.
        constexpr std::size_t data = offsetof(POWERBROADCAST_SETTING, Data);
        alignas(POWERBROADCAST_SETTING) unsigned char note[data + sizeof(DWORD)]{};
        const DWORD length = sizeof(DWORD);
        const DWORD state = event == Display_Event::Off ? 0 : event == Display_Event::On ? 1 : 2;
        std::memcpy(note + offsetof(POWERBROADCAST_SETTING, PowerSetting), &Console_Display_State,
                    sizeof(GUID));
        std::memcpy(note + offsetof(POWERBROADCAST_SETTING, DataLength), &length, sizeof length);
        std::memcpy(note + data, &state, sizeof state);
        SendMessageW(hwnd, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                     reinterpret_cast<LPARAM>(note));
        break;
    }
    case Display_Event::Woke:
        SendMessageW(hwnd, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        break;
    case Display_Event::Monitors_Changed:
        SendMessageW(hwnd, WM_DISPLAYCHANGE, 32,
                     MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
        break;
    }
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
    sw.resolution = &resolution;
    Window_Events events(sw, std::move(at_limit));
    run.run(events);
    sw.resolution = nullptr;
}

// How the system scales the saver's window, as its thread is aware of DPI:
// the manifest asks for each monitor's own (per-monitor v2, else per-monitor,
// else the system's on Windows before 8.1), so that the window and its fields
// are in physical pixels on every monitor.
const char* dpi_awareness() {
    using Get_Context = HANDLE(WINAPI*)();
    using Equal_Contexts = BOOL(WINAPI*)(HANDLE, HANDLE);
    using Get_Awareness = int(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto find = [user32](const char* name) {
        return user32 ? reinterpret_cast<void*>(GetProcAddress(user32, name)) : nullptr;
    };
    const auto get = reinterpret_cast<Get_Context>(find("GetThreadDpiAwarenessContext"));
    const auto equal = reinterpret_cast<Equal_Contexts>(find("AreDpiAwarenessContextsEqual"));
    const auto awareness =
        reinterpret_cast<Get_Awareness>(find("GetAwarenessFromDpiAwarenessContext"));
    if (!get || !equal || !awareness) return IsProcessDPIAware() ? "system" : "unaware";
    const HANDLE context = get();
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (equal(context, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return "per_monitor_v2";
    switch (awareness(context)) {
    case 1:
        return "system";
    case 2:
        return "per_monitor";
    default:
        return "unaware";
    }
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
//     display_offs 1               (times the display went off)
//     frames_while_off 0           (frames presented while it was off)
//     frames_since_on 120          (since it last came on; every frame if it never went off)
//     full_frames 1                (times the whole picture was copied again)
//     layout_changes 0             (times the monitors were listed anew)
//     dpi_awareness per_monitor_v2 (unaware, system, per_monitor or per_monitor_v2)
void write_frame_log(const Saver_Window& sw, const Run_Stats& stats, const char* way) {
    const Saver_Geometry& g = sw.geo;
    const Monitor_Layout layout = sw.layout;
    const std::size_t monitors = sw.monitors.size();
    const Display_Counts& c = sw.counts;
    const long long frames = stats.frames;
    const long long while_off = c.while_off + (sw.watch.drawing() ? 0 : frames - c.off_at);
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
    text += log_line("display_offs", {c.offs}) + log_line("frames_while_off", {while_off}) +
            log_line("frames_since_on", {sw.watch.drawing() ? frames - c.on_at : 0}) +
            log_line("full_frames", {c.full_frames}) +
            log_line("layout_changes", {c.layout_changes}) +
            log_line("dpi_awareness", dpi_awareness());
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
    const Monitor_Layout layout = monitor_layout(settings.Monitor_Layout);
    std::vector<Monitor> monitors = desktop_monitors();
    const Saver_Geometry geo = saver_geometry(monitors, layout);
    const Colour background = settings.background();
    Saver_Window sw{session, music, geo.fields.empty() ? 0 : geo.fields.front().x,
                    geo.fields.empty() ? 0 : geo.fields.front().y,
                    win32::Brush(CreateSolidBrush(background))};
    sw.background_colour = background;
    sw.layout = layout;
    sw.monitors = std::move(monitors);
    sw.geo = geo;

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
        sw.targets = std::move(chosen.surface);
        sw.field_run.assign(geo.fields.size(), std::nullopt);
        // Without targets the window shows its background alone and waits for
        // input. The fields draw in the geometry's order: the primary's first.
        if (sw.targets) {
            sw.way = ways[chosen.way];
            for (std::size_t i = 0; i < geo.fields.size(); ++i)
                sw.field_run[i] =
                    run.add_field(*sw.targets->each[i], geo.fields[i].width, geo.fields[i].height);
        }
        sw.run = &run;
        sw.dc = dc.get();
        // The display's power state comes at once, then at each change.
        const Power_Notification power(sw.hwnd, Console_Display_State);
        sw.planned = planned_display_events();
        for (std::size_t i = 0; i < sw.planned.size(); ++i)
            SetTimer(sw.hwnd, First_Event_Timer + i, sw.planned[i].second, nullptr);
        Ring_Loop(sw, run, [&] { write_frame_log(sw, run.stats(), way); });
        sw.run = nullptr;
        sw.targets.reset();
    }
    write_frame_log(sw, run.stats(), way);

    // The exit has run; the program ends, and the window and its timers go
    // with the process. The window is not hidden or destroyed first: hiding a
    // full-screen window can wait on the window manager (two seconds under
    // Wine without one), and the saver must be gone at once.
    Force_End_Saver(session);
    return 0;
}

} // namespace spirelle
