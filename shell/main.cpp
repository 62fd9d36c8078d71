#include <string_view>
#include <vector>

#include "platform/linux_platform.h"
#include "shell/start.h"

int main(int argc, char** argv) {
    static platform::LinuxPlatform linux_platform({argv + 1, argv + argc});
    platform::install(linux_platform);
    START();
}
