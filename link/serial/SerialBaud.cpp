/*
 * Sets an arbitrary baud rate through termios2 and checks the rate the driver reports back.
 */
#include "SerialBaud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

int SetSerialBaud(int fd, int baudRate, unsigned& actualBaud) {
    actualBaud = 0;
    if (baudRate <= 0) return EINVAL;
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
    // Clears the output and input rate codes, the input one shifted by IBSHIFT, and sets BOTHER so
    // c_ospeed and c_ispeed take effect.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baudRate);
    tio.c_ospeed = static_cast<speed_t>(baudRate);
    if (ioctl(fd, TCSETS2, &tio) != 0) return errno;

    struct termios2 back {};
    if (ioctl(fd, TCGETS2, &back) != 0) return errno;
    actualBaud = back.c_ospeed;
    const long long asked = baudRate;
    const long long got = back.c_ospeed;
    // UART dividers rarely hit a rate exactly; 3% is what an 8N1 character still tolerates.
    if (std::llabs(got - asked) * 100 > asked * 3) return EINVAL;
    return 0;
}
