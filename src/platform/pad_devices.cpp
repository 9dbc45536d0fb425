#include "platform/pad_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// The library reads the joystick devices too, but only those there at its
// start-up, stopping at the first number missing, and it keeps an unplugged
// pad's last state. Here each device is opened as it appears in the folder
// (inotify), and the folder's news and each pad's events are read without
// waiting, once a frame: nothing wakes the game that it did not already wake.

namespace {

constexpr char kInputFolder[] = "/dev/input";
constexpr int kEventsPerRead = 32;

struct Device {
    int fd;            // the pad's id
    std::string name;  // "js0", ...
};

int folderWatch = -1;
bool scanNeeded = false;  // the watch lost count (its queue overflowed): look at every device
std::vector<Device> devices;

bool isJoystickName(const char* name) {
    if (std::strncmp(name, "js", 2) != 0 || name[2] == '\0') {
        return false;
    }
    for (const char* c = name + 2; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return true;
}

bool isOpen(const std::string& name) {
    return std::any_of(devices.begin(), devices.end(),
                       [&name](const Device& device) { return device.name == name; });
}

// The device's maps; where the driver gives none, numbers that read as a pad
// without gamepad codes: the first axis across, the first button to fire.
Pad padOf(int fd) {
    std::uint8_t axisCount = 0;
    std::uint8_t buttonCount = 0;
    ioctl(fd, JSIOCGAXES, &axisCount);
    ioctl(fd, JSIOCGBUTTONS, &buttonCount);
    std::uint8_t axisMap[ABS_CNT] = {};
    std::uint16_t buttonMap[KEY_MAX - BTN_MISC + 1] = {};
    const bool mapped =
        ioctl(fd, JSIOCGAXMAP, axisMap) >= 0 && ioctl(fd, JSIOCGBTNMAP, buttonMap) >= 0;
    std::vector<std::uint8_t> axisCodes;
    for (int number = 0; number < axisCount && number < ABS_CNT; ++number) {
        axisCodes.push_back(mapped ? axisMap[number] : static_cast<std::uint8_t>(number));
    }
    std::vector<std::uint16_t> buttonCodes;
    for (int number = 0; number < buttonCount && number <= KEY_MAX - BTN_MISC; ++number) {
        buttonCodes.push_back(mapped ? buttonMap[number] : static_cast<std::uint16_t>(BTN_MISC));
    }
    return padWithMaps(fd, std::move(axisCodes), std::move(buttonCodes));
}

// Opens the device and adds it where it plays; a device that cannot be read
// now (no permission yet) is tried again when its attributes change.
void openDevice(const std::string& name, std::vector<Pad>& pads) {
    if (isOpen(name)) {
        return;
    }
    const std::string path = std::string(kInputFolder) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    Pad pad = padOf(fd);
    if (!plays(pad)) {
        close(fd);
        return;
    }
    devices.push_back({fd, name});
    pads.push_back(std::move(pad));
}

// Whether the pad played; it goes whatever it held.
bool closeDevice(int fd, std::vector<Pad>& pads) {
    close(fd);
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [fd](const Device& device) { return device.fd == fd; }),
                  devices.end());
    const auto gone =
        std::remove_if(pads.begin(), pads.end(), [fd](const Pad& pad) { return pad.id == fd; });
    const bool played = gone != pads.end();
    pads.erase(gone, pads.end());
    return played;
}

void scanFolder(std::vector<Pad>& pads) {
    DIR* folder = opendir(kInputFolder);
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        if (isJoystickName(entry->d_name)) {
            openDevice(entry->d_name, pads);
        }
    }
    closedir(folder);
}

// The folder's news since the last look; whether a pad that played went.
bool followFolder(std::vector<Pad>& pads) {
    bool lost = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = read(folderWatch, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            scanNeeded = scanNeeded || (event->mask & IN_Q_OVERFLOW) != 0;
            if (event->len == 0 || !isJoystickName(event->name)) {
                continue;
            }
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
                for (const Device& device : devices) {
                    if (device.name == event->name) {
                        lost = closeDevice(device.fd, pads) || lost;
                        break;
                    }
                }
            } else {
                openDevice(event->name, pads);
            }
        }
    }
    return lost;
}

// The pad's events since the last look; false once it is unplugged.
bool readEvents(Pad& pad) {
    js_event events[kEventsPerRead];
    for (;;) {
        const ssize_t length = read(pad.id, events, sizeof events);
        if (length < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        if (length == 0) {
            return false;
        }
        const auto count = static_cast<std::size_t>(length) / sizeof(js_event);
        for (std::size_t i = 0; i < count; ++i) {
            const js_event& event = events[i];
            const bool initial = (event.type & JS_EVENT_INIT) != 0;
            const auto type = static_cast<unsigned>(event.type & ~JS_EVENT_INIT);
            if (type == JS_EVENT_AXIS || type == JS_EVENT_BUTTON) {
                applyPadEvent(pad, type == JS_EVENT_AXIS, event.number, event.value, initial);
            }
        }
        if (count < kEventsPerRead) {
            return true;
        }
    }
}

}  // namespace

void watchPads(std::vector<Pad>& pads) {
    folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch >= 0 &&
        inotify_add_watch(folderWatch, kInputFolder,
                          IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        close(folderWatch);
        folderWatch = -1;
    }
    // Those plugged in before the watch began; the frames look again only
    // when the watch has lost count.
    scanFolder(pads);
}

void stopWatchingPads() {
    for (const Device& device : devices) {
        close(device.fd);
    }
    devices.clear();
    if (folderWatch >= 0) {
        close(folderWatch);
        folderWatch = -1;
    }
    scanNeeded = false;
}

bool updatePads(std::vector<Pad>& pads) {
    bool lost = folderWatch >= 0 && followFolder(pads);
    if (scanNeeded) {
        scanNeeded = false;
        scanFolder(pads);
    }
    for (std::size_t i = 0; i < pads.size();) {
        if (readEvents(pads[i])) {
            ++i;
        } else {
            lost = closeDevice(pads[i].id, pads) || lost;
        }
    }
    return lost;
}

}  // namespace platform
