#!/usr/bin/env python3
"""A telnet host on 127.0.0.1 for the ZMODEM tests over the built-in modem: accepts one
connection, negotiates BINARY both ways, runs COMMAND (lrzsz) on pipes in its own
directory, undoubles IAC coming in, doubles it going out, drops the client's options.

  zmodem_telnet_host.py PORT_FILE COMMAND...
"""
import os
import select
import socket
import subprocess
import sys

IAC, SB, SE = 255, 250, 240


def main():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    conn, _ = server.accept()
    conn.sendall(bytes([IAC, 251, 0, IAC, 253, 0, IAC, 251, 3, IAC, 251, 1]))
    child = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    state, data = "data", bytearray()
    inputs = [conn, child.stdout]
    while child.stdout in inputs:
        ready, _, _ = select.select(inputs, [], [])
        if child.stdout in ready:
            chunk = os.read(child.stdout.fileno(), 65536)
            if not chunk:
                inputs.remove(child.stdout)
            else:
                conn.sendall(chunk.replace(b"\xff", b"\xff\xff"))
        if conn in ready:
            chunk = conn.recv(65536)
            if not chunk:
                inputs.remove(conn)
                child.stdin.close()
                continue
            data.clear()
            for b in chunk:
                if state == "data":
                    if b == IAC:
                        state = "iac"
                    else:
                        data.append(b)
                elif state == "iac":
                    if b == IAC:
                        data.append(b)
                        state = "data"
                    elif b == SB:
                        state = "sb"
                    elif 251 <= b <= 254:
                        state = "option"
                    else:
                        state = "data"
                elif state == "option":
                    state = "data"
                elif state == "sb":
                    if b == IAC:
                        state = "sbiac"
                elif state == "sbiac":
                    state = "data" if b == SE else "sb"
            if data:
                try:
                    child.stdin.write(bytes(data))
                except BrokenPipeError:
                    pass
    child.wait()
    conn.shutdown(socket.SHUT_RDWR)
    conn.close()


if __name__ == "__main__":
    main()
