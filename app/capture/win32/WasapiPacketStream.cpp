/*
 * Implements the WASAPI packet stream. Open picks a source: the default output in loopback, the
 * capture endpoint whose friendly name contains nameContains_, or the process loopback of the
 * chosen program's tree. It initializes an IAudioClient in shared mode and asks the engine to
 * convert to the capture format; if the engine refuses, it falls back to the mix format and sets
 * format_ from FormatOf. Read and Release then hand out and return one engine packet at a time
 * through capture_, and Wait blocks on wake_ and, for event-driven streams, on packets_.
 * BeginThread starts COM and creates enumerator_ on the capture thread before Open can succeed,
 * and EndThread undoes both after Close. The file-local helpers list audio sessions and processes
 * so that ProgramSessions.h can map a program name to a process id.
 */
#include "app/capture/win32/WasapiPacketStream.h"

#include "app/capture/ProgramSessions.h"
#include "settings/win32/Utf16.h"

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <tlhelp32.h>

#include <cwchar>

namespace ondrel {
namespace {

// Stream flags newer than the compiler's headers: the engine converts to the format asked for,
// with its default-quality sample-rate converter.
constexpr DWORD StreamAutoConvertPcm = 0x80000000;
constexpr DWORD StreamSrcDefaultQuality = 0x08000000;
// How much sound the engine keeps for us: 200 ms, in 100-nanosecond units.
constexpr REFERENCE_TIME EngineBuffer = 2000000;
// The endpoint's friendly name (PKEY_Device_FriendlyName).
constexpr PROPERTYKEY FriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// Releases the interface and nulls the pointer, so a second call on the same pointer does nothing.
template <typename T> void ReleaseInterface(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The packet format of a wave format, or a format with rate 0 when it is none we take.
PacketFormat FormatOf(const WAVEFORMATEX& wave) {
    // Rate and channels come straight from the wave format; the sample kind starts as Int16 and is
    // replaced below once the tag and bit depth are known.
    PacketFormat format{static_cast<int>(wave.nSamplesPerSec), wave.nChannels, SampleKind::Int16};
    WORD tag = wave.wFormatTag;
    WORD validBits = wave.wBitsPerSample;
    // An extensible format keeps its real encoding in SubFormat; a cbSize of at least 22 means the
    // extension fields are present, so the cast only reads fields the structure declares.
    if (tag == WAVE_FORMAT_EXTENSIBLE && wave.cbSize >= 22) {
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(wave);
        // KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT carry the plain format tag in Data1.
        tag = static_cast<WORD>(extensible.SubFormat.Data1);
        validBits = wave.wBitsPerSample;
    }
    // Only four encodings are taken: 32-bit float and 16, 24 or 32-bit integer PCM. Anything else,
    // 8-bit PCM for example, ends with rate 0, the mark of an unusable format.
    if (tag == WAVE_FORMAT_IEEE_FLOAT && validBits == 32) {
        format.sample = SampleKind::Float32;
    } else if (tag == WAVE_FORMAT_PCM && validBits == 16) {
        format.sample = SampleKind::Int16;
    } else if (tag == WAVE_FORMAT_PCM && validBits == 24) {
        format.sample = SampleKind::Int24;
    } else if (tag == WAVE_FORMAT_PCM && validBits == 32) {
        format.sample = SampleKind::Int32;
    } else {
        format.rate = 0;
    }
    // Compared with nBlockAlign so that a frame layout whose tag and bit depth passed the checks
    // above, but whose bytes per frame differ from what PacketFormat computes, still ends as rate
    // 0.
    if (format.BytesPerFrame() != wave.nBlockAlign) {
        format.rate = 0; // a layout the converter would misread
    }
    return format;
}

// The capture format, as the engine is asked for it.
WAVEFORMATEX CaptureWaveFormat() {
    // Zero-initialized so that cbSize is 0, as a plain PCM WAVEFORMATEX needs.
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = CaptureChannels;
    wave.nSamplesPerSec = CaptureSampleRate;
    wave.wBitsPerSample = CaptureBitsPerSample;
    // Derived from the capture constants: for 16-bit stereo at 22050 Hz, nBlockAlign is 2 * 16 / 8
    // = 4 bytes and nAvgBytesPerSec is 22050 * 4 = 88200.
    wave.nBlockAlign = CaptureChannels * CaptureBitsPerSample / 8;
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    return wave;
}

// The file name of a path's last part.
std::string FileNameOf(const wchar_t* path) {
    // Splits on the last backslash only: a path without one is returned whole, and an empty path
    // gives an empty name.
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return NarrowOf(slash != nullptr ? slash + 1 : path);
}

// The file name of a process's image, or an empty string when the process cannot be opened or its
// path cannot be queried.
std::string ExecutableOf(DWORD processId) {
    std::string name;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        wchar_t path[MAX_PATH];
        // size is in characters and serves as both the buffer's capacity and the length written; a
        // path longer than MAX_PATH makes the query fail and leaves the name empty.
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, path, &size)) {
            name = FileNameOf(path);
        }
        CloseHandle(process);
    }
    return name;
}

// The audio sessions of every active output, as the engine describes them.
std::vector<AudioSession> ListSessions(IMMDeviceEnumerator* enumerator) {
    std::vector<AudioSession> sessions;
    IMMDeviceCollection* outputs = nullptr;
    // Only active render endpoints are visited; if they cannot be listed, the result is simply
    // empty.
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &outputs))) {
        return sessions;
    }
    UINT count = 0;
    // A failed GetCount leaves count at 0, so the loop is skipped.
    outputs->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
        IMMDevice* output = nullptr;
        IAudioSessionManager2* manager = nullptr;
        IAudioSessionEnumerator* list = nullptr;
        // The chain stops at its first failing step; whatever was obtained before that is released
        // after the block, since ReleaseInterface ignores null pointers.
        if (SUCCEEDED(outputs->Item(i, &output)) &&
            SUCCEEDED(output->Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                                       reinterpret_cast<void**>(&manager))) &&
            SUCCEEDED(manager->GetSessionEnumerator(&list))) {
            int sessionCount = 0;
            list->GetCount(&sessionCount);
            for (int j = 0; j < sessionCount; ++j) {
                IAudioSessionControl* control = nullptr;
                IAudioSessionControl2* control2 = nullptr;
                AudioSessionState state = AudioSessionStateExpired;
                // Expired sessions are skipped; state starts as expired, so a failed GetState
                // skips the session too.
                if (SUCCEEDED(list->GetSession(j, &control)) &&
                    SUCCEEDED(control->GetState(&state)) && state != AudioSessionStateExpired &&
                    SUCCEEDED(control->QueryInterface(__uuidof(IAudioSessionControl2),
                                                      reinterpret_cast<void**>(&control2)))) {
                    AudioSession session;
                    DWORD processId = 0;
                    control2->GetProcessId(&processId);
                    session.processId = processId;
                    // IsSystemSoundsSession answers S_OK for the system sounds session and S_FALSE
                    // otherwise, hence the comparison with S_OK rather than SUCCEEDED.
                    session.system = control2->IsSystemSoundsSession() == S_OK;
                    LPWSTR display = nullptr;
                    if (SUCCEEDED(control->GetDisplayName(&display)) && display != nullptr) {
                        session.displayName = NarrowOf(display);
                    }
                    // CoTaskMemFree accepts null, so the string is freed whether or not
                    // GetDisplayName filled it.
                    CoTaskMemFree(display);
                    // The system sounds session and process id 0 have no program to name, so their
                    // executable stays empty.
                    if (!session.system && processId != 0) {
                        session.executable = ExecutableOf(processId);
                    }
                    sessions.push_back(std::move(session));
                }
                // Released for every index, including sessions that were skipped part-way through
                // the chain.
                ReleaseInterface(control2);
                ReleaseInterface(control);
            }
        }
        ReleaseInterface(list);
        ReleaseInterface(manager);
        ReleaseInterface(output);
    }
    outputs->Release();
    return sessions;
}

// Every running process, with its parent and its program's file name.
std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    // The snapshot fixes the process list at one moment; processes started after it are not in it.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return processes;
    }
    PROCESSENTRY32W entry{};
    // dwSize must be set before Process32FirstW, or the call fails.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // Only the part of szExeFile after its last backslash is kept, the same kind of name that
        // ExecutableOf produces.
        processes.push_back(ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID,
                                         FileNameOf(entry.szExeFile)});
    }
    CloseHandle(snapshot);
    return processes;
}

// Waits for ActivateAudioInterfaceAsync's answer. Agile: the engine may call it on any thread.
class ActivationDone : public IActivateAudioInterfaceCompletionHandler, public IAgileObject {
public:
    // A manual-reset event that starts unsignalled: once ActivateCompleted sets it, it stays set,
    // so a Wait after the answer returns at once. If CreateEventW fails, done_ is null and Wait
    // reports no answer.
    ActivationDone() : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    // Answers for IUnknown, the completion handler and IAgileObject; IAgileObject lets COM hand
    // the object to the engine's thread without marshalling.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IActivateAudioInterfaceCompletionHandler)) {
            *object = static_cast<IActivateAudioInterfaceCompletionHandler*>(this);
        } else if (id == __uuidof(IAgileObject)) {
            *object = static_cast<IAgileObject*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count starts at 1 for the creator and is atomic because the engine may AddRef and
    // Release from its own thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            // The destructor is private, so the object is destroyed only here, when the last
            // reference goes.
            delete this;
        }
        return left;
    }
    // Only signals; the waiting caller reads the operation's result itself through
    // GetActivateResult.
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation*) override {
        SetEvent(done_);
        return S_OK;
    }
    // False when no answer came within `milliseconds`.
    bool Wait(DWORD milliseconds) const {
        return done_ != nullptr && WaitForSingleObject(done_, milliseconds) == WAIT_OBJECT_0;
    }

private:
    virtual ~ActivationDone() {
        if (done_ != nullptr) {
            CloseHandle(done_);
        }
    }
    HANDLE done_;
    std::atomic<ULONG> references_{1};
};

// An audio client that records the sound of process `processId` and its tree, or the reason
// there is none. ActivateAudioInterfaceAsync is looked up at run time: Windows 7 lacks it.
HRESULT ActivateProcessLoopback(uint32_t processId, IAudioClient** client) {
    using ActivateFunction =
        HRESULT(WINAPI*)(LPCWSTR, REFIID, PROPVARIANT*, IActivateAudioInterfaceCompletionHandler*,
                         IActivateAudioInterfaceAsyncOperation**);
    // mmdevapi.dll is loaded and the function looked up at run time, so the program still starts
    // where the export is missing; E_NOTIMPL then tells the caller there is no process loopback.
    const HMODULE library = LoadLibraryW(L"mmdevapi.dll");
    const auto activate = library != nullptr
                              ? reinterpret_cast<ActivateFunction>(reinterpret_cast<void*>(
                                    GetProcAddress(library, "ActivateAudioInterfaceAsync")))
                              : nullptr;
    if (activate == nullptr) {
        return E_NOTIMPL;
    }
    // The blob points at the local params and does not own them, which is why it is never passed
    // to PropVariantClear.
    ProcessLoopbackActivation params = ProcessLoopbackActivationFor(processId);
    PROPVARIANT blob;
    PropVariantInit(&blob);
    blob.vt = VT_BLOB;
    blob.blob.cbSize = sizeof params;
    blob.blob.pBlobData = reinterpret_cast<BYTE*>(&params);
    // Created with one reference held by this function; the engine takes its own references while
    // the activation runs, so the Release at the end deletes the object only once the engine has
    // let go.
    auto* done = new ActivationDone();
    IActivateAudioInterfaceAsyncOperation* operation = nullptr;
    // VIRTUAL_AUDIO_DEVICE_PROCESS_LOOPBACK
    HRESULT result =
        activate(L"VAD\\Process_Loopback", __uuidof(IAudioClient), &blob, done, &operation);
    if (SUCCEEDED(result)) {
        // Waits up to 5000 ms for ActivateCompleted; a timeout is reported as E_FAIL.
        result = done->Wait(5000) ? S_OK : E_FAIL;
    }
    if (SUCCEEDED(result)) {
        IUnknown* activated = nullptr;
        HRESULT activation = E_FAIL;
        // Two results come back: whether GetActivateResult itself worked and the activation's own
        // HRESULT; both must succeed before the interface is used.
        result = operation->GetActivateResult(&activation, &activated);
        if (SUCCEEDED(result)) {
            result = activation;
        }
        if (SUCCEEDED(result) && activated != nullptr) {
            // The IAudioClient reference goes into *client for the caller to own; activated is
            // released either way.
            result =
                activated->QueryInterface(__uuidof(IAudioClient), reinterpret_cast<void**>(client));
        }
        ReleaseInterface(activated);
    }
    // operation is still null here if activate failed, which ReleaseInterface tolerates.
    ReleaseInterface(operation);
    done->Release();
    return result;
}

} // namespace

// Runs on any thread: it starts its own single-threaded apartment and calls CoUninitialize only if
// its CoInitializeEx succeeded, S_FALSE included. A thread whose COM was already started in the
// other mode gets RPC_E_CHANGED_MODE, and its COM state is left as it was.
bool WasapiPacketStream::ListProgramNames(std::vector<std::string>& names) {
    names.clear();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    const bool asked = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                                  __uuidof(IMMDeviceEnumerator),
                                                  reinterpret_cast<void**>(&enumerator)));
    if (asked) {
        // ProgramNamesOf turns the sessions into program names; when no enumerator could be
        // created, names stays cleared and false is returned.
        names = ProgramNamesOf(ListSessions(enumerator));
        enumerator->Release();
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return asked;
}

// Finds the process that plays program_ among the current sessions and the process list; 0 means
// the program plays nothing now, so CaptureWaiting is returned and nothing is opened.
int WasapiPacketStream::OpenProgram() {
    const uint32_t processId =
        ProgramProcessOf(program_, ListSessions(enumerator_), ListProcesses());
    if (processId == 0) {
        return CaptureWaiting;
    }
    HRESULT result = ActivateProcessLoopback(processId, &client_);
    if (FAILED(result)) {
        return CaptureNotSupported; // no process loopback here, or the engine refused it
    }
    // A process loopback stream has no mix format of its own: the engine converts to ours.
    WAVEFORMATEX wanted = CaptureWaveFormat();
    // Event callback is asked for along with loopback because a process loopback stream signals
    // packets_. format_ is reset to the default PacketFormat, the same value Initialize stores
    // when the engine converts for us.
    result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                 AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_EVENTCALLBACK |
                                     StreamAutoConvertPcm | StreamSrcDefaultQuality,
                                 EngineBuffer, 0, &wanted, nullptr);
    format_ = PacketFormat{};
    if (SUCCEEDED(result)) {
        result = client_->SetEventHandle(packets_);
    }
    if (SUCCEEDED(result)) {
        result =
            client_->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&capture_));
    }
    // Close releases client_ and any capture_ obtained, so a half-opened program stream keeps
    // nothing.
    if (FAILED(result)) {
        Close();
        return CaptureNotSupported;
    }
    // A synchronize-only handle lets Read see the process end, and a non-null target_ makes
    // eventDriven() true. If OpenProcess fails, target_ stays null, Read skips the exit check and
    // Wait waits on wake_ alone.
    target_ = OpenProcess(SYNCHRONIZE, FALSE, processId);
    return CaptureOk;
}

// The engine's notifications: only a new default endpoint of the flow we record matters; a
// device that goes away shows in the stream itself.
class WasapiPacketStream::Notifications : public IMMNotificationClient {
public:
    // Keeps a reference to the stream's defaultChanged_ and its wake_ handle, so the stream must
    // outlive the registration; EndThread unregisters it first.
    Notifications(EDataFlow flow, std::atomic<bool>& changed, HANDLE wake)
        : flow_(flow), changed_(changed), wake_(wake) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // Only the console role of the recorded flow counts; changes of the multimedia or
        // communications default are ignored.
        if (flow == flow_ && role == eConsole) {
            // The flag is set before the event, so a thread woken by wake_ already sees it through
            // TakeDefaultChanged.
            changed_ = true;
            SetEvent(wake_);
        }
        return S_OK;
    }
    // The other notifications are acknowledged and ignored; a removed device shows up in Read as a
    // failed GetNextPacketSize.
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
        return S_OK;
    }

private:
    virtual ~Notifications() = default;
    EDataFlow flow_;
    std::atomic<bool>& changed_;
    HANDLE wake_;
    std::atomic<ULONG> references_{1};
};

WasapiPacketStream::WasapiPacketStream(std::wstring nameContains)
    : nameContains_(std::move(nameContains)) {
    // Both events auto-reset: a wait consumes the signal, so one Wakeup or one packet signal ends
    // one Wait.
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    packets_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

WasapiPacketStream::~WasapiPacketStream() {
    // Either event may be null if CreateEventW failed, hence the checks.
    for (HANDLE event : {wake_, packets_}) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
}

// Maps WASAPI failures onto the waveform-audio style Capture codes; any result not listed becomes
// CaptureNoDriver.
int WasapiPacketStream::CodeForResult(HRESULT result) {
    switch (result) {
    case E_OUTOFMEMORY:
        return CaptureNoMemory;
    case AUDCLNT_E_DEVICE_IN_USE:
    case AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED:
    // Access refused, device in use and exclusive mode forbidden all report the device as already
    // allocated.
    case E_ACCESSDENIED:
        return CaptureAllocated;
    case AUDCLNT_E_UNSUPPORTED_FORMAT:
        return CaptureBadFormat;
    case E_NOTFOUND:
        return CaptureBadDeviceId;
    default:
        return CaptureNoDriver;
    }
}

void WasapiPacketStream::BeginThread() {
    // COM starts in the multithreaded apartment on the capture thread; comStarted_ records whether
    // EndThread owes a CoUninitialize.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&enumerator_)))) {
        // With no enumerator, Open answers CaptureNoDriver and EndThread has nothing to release.
        enumerator_ = nullptr;
        return;
    }
    // Only the default-output loopback follows the default endpoint; a named capture endpoint
    // registers no notifications.
    if (loopback()) {
        notifications_ = new Notifications(eRender, defaultChanged_, wake_);
        if (FAILED(enumerator_->RegisterEndpointNotificationCallback(notifications_))) {
            // If registration fails, this drops the only reference, and the stream does not learn
            // of default changes.
            notifications_->Release();
            notifications_ = nullptr;
        }
    }
}

void WasapiPacketStream::EndThread() {
    // Close comes first, so the clients are released before the enumerator and COM go away.
    Close();
    if (notifications_ != nullptr) {
        // Unregistered before the final Release, so the engine no longer calls an object that is
        // about to be deleted.
        enumerator_->UnregisterEndpointNotificationCallback(notifications_);
        notifications_->Release();
        notifications_ = nullptr;
    }
    ReleaseInterface(enumerator_);
    if (comStarted_) {
        CoUninitialize();
        comStarted_ = false;
    }
}

// Returns an IMMDevice the caller must Release, or null with result holding the reason.
IMMDevice* WasapiPacketStream::FindEndpoint(HRESULT& result) {
    IMMDevice* device = nullptr;
    if (loopback()) {
        // The loopback records the default render endpoint of the console role, the same role that
        // Notifications watches.
        result = enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &device);
        return SUCCEEDED(result) ? device : nullptr;
    }
    IMMDeviceCollection* endpoints = nullptr;
    result = enumerator_->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &endpoints);
    if (FAILED(result)) {
        return nullptr;
    }
    UINT count = 0;
    endpoints->GetCount(&count);
    // Stops at the first active capture endpoint whose friendly name contains nameContains_, a
    // case-sensitive substring match.
    for (UINT i = 0; i < count && device == nullptr; ++i) {
        IMMDevice* candidate = nullptr;
        IPropertyStore* properties = nullptr;
        if (FAILED(endpoints->Item(i, &candidate))) {
            continue;
        }
        if (SUCCEEDED(candidate->OpenPropertyStore(STGM_READ, &properties))) {
            PROPVARIANT name;
            PropVariantInit(&name);
            if (SUCCEEDED(properties->GetValue(FriendlyName, &name)) && name.vt == VT_LPWSTR &&
                std::wcsstr(name.pwszVal, nameContains_.c_str()) != nullptr) {
                device = candidate;
                // Ownership moves to device; nulling candidate keeps the ReleaseInterface below
                // from releasing the match.
                candidate = nullptr;
            }
            PropVariantClear(&name);
            properties->Release();
        }
        ReleaseInterface(candidate);
    }
    endpoints->Release();
    // With no match, E_NOTFOUND makes CodeForResult answer CaptureBadDeviceId.
    result = device != nullptr ? S_OK : E_NOTFOUND;
    return device;
}

HRESULT WasapiPacketStream::Initialize(IMMDevice* device) {
    // Loopback streams are read on a timer, so only non-loopback streams ask for event callback.
    const DWORD mode =
        loopback() ? AUDCLNT_STREAMFLAGS_LOOPBACK : AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    HRESULT result = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                      reinterpret_cast<void**>(&client_));
    if (FAILED(result)) {
        return result;
    }
    WAVEFORMATEX wanted = CaptureWaveFormat();
    // First try: the engine converts to the capture format. On success, format_ is reset to the
    // default PacketFormat to say so.
    result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                 mode | StreamAutoConvertPcm | StreamSrcDefaultQuality,
                                 EngineBuffer, 0, &wanted, nullptr);
    if (SUCCEEDED(result)) {
        format_ = PacketFormat{};
        return result;
    }
    // The engine converts nothing for us: its mix format, converted by our own code. A client
    // is initialized only once, so the second try takes a new one.
    WAVEFORMATEX* mix = nullptr;
    // The mix format is read before the failed client is released; mix is allocated by COM and
    // freed with CoTaskMemFree once it has been read.
    result = client_->GetMixFormat(&mix);
    ReleaseInterface(client_);
    if (FAILED(result)) {
        return result;
    }
    // format_ is set even when FormatOf gives rate 0; the second initialization proceeds
    // regardless.
    format_ = FormatOf(*mix);
    result = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                              reinterpret_cast<void**>(&client_));
    if (SUCCEEDED(result)) {
        // Second try: no conversion flags and the engine's own mix format.
        result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, mode, EngineBuffer, 0, mix, nullptr);
    }
    CoTaskMemFree(mix);
    return result;
}

int WasapiPacketStream::Open(CaptureSource source) {
    // Close first, so a reopen starts with no client, capture client or process handle.
    Close();
    // Cleared before the default endpoint is looked up: a change that comes during this open
    // is followed by the next one.
    defaultChanged_ = false;
    if (enumerator_ == nullptr) {
        return CaptureNoDriver;
    }
    if (source == CaptureSource::OneProgram) {
        return OpenProgram();
    }
    HRESULT result = S_OK;
    // When no device is found, result carries the reason; otherwise it is S_OK.
    IMMDevice* device = FindEndpoint(result);
    if (device == nullptr) {
        return CodeForResult(result);
    }
    result = Initialize(device);
    device->Release();
    // Loopback streams set no event handle, since they were initialized without event callback.
    if (SUCCEEDED(result) && !loopback()) {
        result = client_->SetEventHandle(packets_);
    }
    if (SUCCEEDED(result)) {
        // Where loopback is not really supported (Wine), this is what fails.
        result =
            client_->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&capture_));
    }
    if (FAILED(result)) {
        Close();
        return CodeForResult(result);
    }
    return CaptureOk;
}

void WasapiPacketStream::Start() {
    // Without a client, after a failed Open for example, Start does nothing.
    if (client_ != nullptr) {
        client_->Start();
    }
}

void WasapiPacketStream::Close() {
    if (client_ != nullptr) {
        // A failed Stop is ignored. Close may be repeated, since every pointer and handle is
        // nulled after release.
        client_->Stop();
    }
    ReleaseInterface(capture_);
    ReleaseInterface(client_);
    if (target_ != nullptr) {
        CloseHandle(target_);
        target_ = nullptr;
    }
}

PacketStream::ReadResult WasapiPacketStream::Read(const unsigned char*& data, size_t& frames) {
    // Without an open capture client, every read reports Lost.
    if (capture_ == nullptr) {
        return ReadResult::Lost;
    }
    // A zero-time wait polls the process handle; signalled means the recorded process has ended.
    if (target_ != nullptr && WaitForSingleObject(target_, 0) == WAIT_OBJECT_0) {
        return ReadResult::Lost; // the program ended: a program of its name is looked for again
    }
    UINT32 next = 0;
    if (FAILED(capture_->GetNextPacketSize(&next))) {
        return ReadResult::Lost; // AUDCLNT_E_DEVICE_INVALIDATED, or the engine stopped
    }
    // next is the frame count of the next packet; 0 means none is ready yet.
    if (next == 0) {
        return ReadResult::Empty;
    }
    BYTE* bytes = nullptr;
    UINT32 count = 0;
    DWORD flags = 0;
    const HRESULT result = capture_->GetBuffer(&bytes, &count, &flags, nullptr, nullptr);
    if (result == AUDCLNT_S_BUFFER_EMPTY) {
        return ReadResult::Empty;
    }
    if (FAILED(result)) {
        return ReadResult::Lost;
    }
    // A silent packet is reported with null data but its real frame count, and it must still be
    // handed back through Release.
    data = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0 ? nullptr : bytes;
    // Each Packet answer must be followed by Release with the frames read, before the next
    // GetBuffer.
    frames = count;
    return ReadResult::Packet;
}

void WasapiPacketStream::Release(size_t frames) {
    if (capture_ != nullptr) {
        // Returns the frames to the engine; with no capture client it does nothing.
        capture_->ReleaseBuffer(static_cast<UINT32>(frames));
    }
}

void WasapiPacketStream::Wait(std::chrono::milliseconds timeout) {
    // wake_ comes first, so a count of 1 waits on it alone: a timer-driven loopback wakes only for
    // Wakeup, a default change or the timeout.
    const HANDLE events[2] = {wake_, packets_};
    // The result is ignored: a signal, a timeout or a failure all just return.
    WaitForMultipleObjects(eventDriven() ? 2 : 1, events, FALSE,
                           static_cast<DWORD>(timeout.count()));
}

void WasapiPacketStream::Wakeup() {
    // May be called from any thread; wake_ auto-resets, so one call ends one Wait.
    SetEvent(wake_);
}

} // namespace ondrel
