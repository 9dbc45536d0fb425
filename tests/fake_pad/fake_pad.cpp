// A pad for the system tests, where the machine has none: preloaded into the
// game (LD_PRELOAD), it makes each FIFO /dev/input/jsN that has a file
// jsN.maps beside it answer as the joystick interface does. The maps file
// holds two lines of decimal input codes, the axes' and the buttons'; the
// test writes js_event records into the FIFO; a file jsN.gone beside it, or
// the FIFO gone, makes every read fail with ENODEV, as an unplugged pad does.
// The test gives the game a /dev/input of its own in a mount namespace, where
// inotify sees the nodes come and go.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kPadPrefix[] = "/dev/input/js";
constexpr std::uint32_t kDriverVersion = 0x020100;

struct FakeDevice {
    std::string path;
    std::vector<std::uint8_t> axes;
    std::vector<std::uint16_t> buttons;
};

// By fd; plain pointers, constant-initialised, since the C library's own
// reads and closes may come before any constructor has run.
constexpr int kLargestFd = 4096;
std::atomic<FakeDevice*> devices[kLargestFd];

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

template <typename Code>
std::vector<Code> codesOnLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    std::istringstream words(line);
    std::vector<Code> codes;
    unsigned code = 0;
    while (words >> code) {
        codes.push_back(static_cast<Code>(code));
    }
    return codes;
}

// A fake pad's FIFO opened for the game: its fd, or -1 where the path is no
// fake pad's (nothing is opened then).
int openFake(const char* path) {
    if (path == nullptr || std::strncmp(path, kPadPrefix, sizeof kPadPrefix - 1) != 0) {
        return -1;
    }
    std::ifstream maps(std::string(path) + ".maps");
    if (!maps) {
        return -1;
    }
    FakeDevice device{path, codesOnLine<std::uint8_t>(maps), codesOnLine<std::uint16_t>(maps)};
    using Open = int (*)(const char*, int, ...);
    const int fd = real<Open>("open")(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && fd < kLargestFd) {
        delete devices[fd].exchange(new FakeDevice(device));
    }
    return fd;
}

// The fake pad open on fd, or none. The game alone opens and closes them,
// from its one thread.
const FakeDevice* fakeDevice(int fd) {
    return fd >= 0 && fd < kLargestFd ? devices[fd].load() : nullptr;
}

int answer(const FakeDevice& device, unsigned long request, void* argument) {
    if (request == JSIOCGVERSION) {
        std::memcpy(argument, &kDriverVersion, sizeof kDriverVersion);
    } else if (request == JSIOCGAXES) {
        *static_cast<std::uint8_t*>(argument) = static_cast<std::uint8_t>(device.axes.size());
    } else if (request == JSIOCGBUTTONS) {
        *static_cast<std::uint8_t*>(argument) = static_cast<std::uint8_t>(device.buttons.size());
    } else if (request == JSIOCGAXMAP) {
        std::memset(argument, 0, ABS_CNT);
        std::copy(device.axes.begin(), device.axes.end(), static_cast<std::uint8_t*>(argument));
    } else if (request == JSIOCGBTNMAP) {
        std::memset(argument, 0, sizeof(std::uint16_t) * (KEY_MAX - BTN_MISC + 1));
        std::copy(device.buttons.begin(), device.buttons.end(),
                  static_cast<std::uint16_t*>(argument));
    } else if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == 0x13) {  // JSIOCGNAME(len)
        const char name[] = "Fake pad";
        std::strncpy(static_cast<char*>(argument), name, _IOC_SIZE(request));
        return static_cast<int>(sizeof name);
    } else {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

// The mode argument, which comes only with the flags that create a file.
mode_t modeOf(int flags, va_list arguments) {
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// A fake pad's node, or the real call named `realName`.
int openThrough(const char* realName, const char* path, int flags, mode_t mode) {
    const int fake = openFake(path);
    if (fake >= 0) {
        return fake;
    }
    using Open = int (*)(const char*, int, ...);
    return real<Open>(realName)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open64", path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (const FakeDevice* device = fakeDevice(fd)) {
        return answer(*device, request, argument);
    }
    using Ioctl = int (*)(int, unsigned long, ...);
    return real<Ioctl>("ioctl")(fd, request, argument);
}

ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    const FakeDevice* device = fakeDevice(fd);
    if (device == nullptr) {
        return real<Read>("read")(fd, buffer, size);
    }
    if (exists(device->path + ".gone") || !exists(device->path)) {
        errno = ENODEV;
        return -1;
    }
    const ssize_t length = real<Read>("read")(fd, buffer, size);
    if (length == 0) {  // a FIFO without a writer: no events yet
        errno = EAGAIN;
        return -1;
    }
    return length;
}

int close(int fd) {
    if (fd >= 0 && fd < kLargestFd) {
        delete devices[fd].exchange(nullptr);
    }
    using Close = int (*)(int);
    return real<Close>("close")(fd);
}

}  // extern "C"
