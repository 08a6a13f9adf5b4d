#pragma once
// Any baud rate through the kernel's termios2 interface. Kept apart from <termios.h>, whose
// definitions clash with the kernel header that termios2 needs.

// Sets the line's input and output speed to baudRate (> 0) and reads it back. Gives 0 when the
// driver runs within ~3% of the rate asked for, otherwise an errno value (EINVAL when the rate
// read back is too far off). actualBaud receives the rate read back (0 when unknown).
int SetSerialBaud(int fd, int baudRate, unsigned& actualBaud);
