#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the string literals of the tests.

Each target's seeds are the texts its tests feed the same code, put into the form the
target reads (a set-up byte, chunks with their lengths, time steps). Run it again after
adding test cases; scripts/fuzz copies the seeds into the working corpora it grows.
"""
import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(x[0-9a-fA-F]{1,2}|[0-7]{1,3}|.)')
SIMPLE = {"n": "\n", "r": "\r", "t": "\t", "a": "\a", "b": "\b", "f": "\f", "v": "\v", "e": "\x1b",
          "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0"}


def decode(text):
    def one(m):
        e = m.group(1)
        if e[0] == "x":
            return chr(int(e[1:], 16))
        if e[0].isdigit():
            return chr(int(e, 8) & 0xFF)
        return SIMPLE.get(e, e)
    return ESCAPE.sub(one, text).encode("latin-1", "replace")


def literals(*files):
    """The string literals of the test files, adjacent ones joined, in file order."""
    out = []
    for name in files:
        source = (ROOT / "tests" / name).read_text(encoding="latin-1")
        for line in source.splitlines():
            pieces = LITERAL.findall(line)
            if pieces:
                out.append(b"".join(decode(p) for p in pieces))
    return [s for s in dict.fromkeys(out) if s]


def chunked(data, size=256):
    out = b""
    for i in range(0, len(data), size):
        piece = data[i:i + size]
        out += bytes([len(piece) - 1]) + piece
    return out


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)


def main():
    sequences = literals("emulation/escape_interpreter_test.cpp", "emulation/escape_parser_test.cpp",
                         "emulation/screen_ops_test.cpp", "emulation/printout_test.cpp",
                         "program/incoming_test.cpp", "emulation/vt220_terminal_test.cpp")
    # ANSI, VT52, ANSI on a split screen with Alt-O now and then, and VT220.
    write("incoming", [bytes([setup]) + chunked(s) for s in sequences for setup in (0, 2, 12, 16)])
    keys = literals("platform/key_decoder_test.cpp", "platform/terminal_keyboard_test.cpp")
    # UTF-8 with the pieces at once, and eight-bit with a step past the escape pause
    # before each piece.
    def stepped(data, step):
        return b"".join(bytes([step]) + chunked(data[i:i + 256]) for i in range(0, len(data), 256))
    write("key_decoder", [b"\0" + stepped(s, 0) for s in keys] + [b"\1" + stepped(s, 50) for s in keys])
    files = literals("settings/defaults_file_test.cpp", "session/apply_defaults_test.cpp", "program/startup_test.cpp")
    startup = [bytes([edition]) + f for f in files if b"INITIALIII" in f for edition in (0, 1)]
    # The files the two programs write in an empty directory, each for its own edition.
    startup.append(b"\0" + (ROOT / "fuzz" / "seed_files" / "corvane.def").read_bytes())
    startup.append(b"\1" + (ROOT / "fuzz" / "seed_files" / "corvane-lite.def").read_bytes())
    write("startup", startup)
    items = literals("session/item_reader_test.cpp", "session/numeric_value_test.cpp",
                     "settings/defaults_file_test.cpp")
    write("item_reader", items)
    write("line_spec", literals("platform/line_spec_test.cpp", "platform/termios_serial_line_test.cpp"))
    # Key files: a text, a record, then a file of the marker and records of those texts.
    texts = literals("macros/key_file_test.cpp", "macros/key_directory_test.cpp")
    def record(text):
        text = text[:126]
        return text.ljust(126, b" ") + bytes([len(text), 0])
    marker = b"INITIALIII".ljust(128, b" ")
    write("key_file", [chunked(t)[:257] + record(t) + marker + b"".join(record(x) for x in texts[i:i + 4])
                       for i, t in enumerate(texts)] + [b"\0" * 129 + marker])
    write("alt_key_set", literals("macros/alt_key_sets_test.cpp", "session/item_reader_test.cpp"))
    # Dialing directories: the one the program creates, and its records one by one.
    directory = (ROOT / "fuzz" / "seed_files" / "corvane.dir").read_bytes()
    write("dialing_directory", [directory] + [directory[i:i + 128] for i in range(0, 8 * 128, 128)])
    # XMODEM senders, a pause before each chunk: good blocks, a repeated block, a bad
    # checksum, a wrong complement, block numbers out of order, cancels.
    def block(n, fill=None):
        data = bytes(((n * 7 + i * 13) & 0xFF) if fill is None else fill for i in range(128))
        return bytes([1, n & 0xFF, 255 - (n & 0xFF)]) + data + bytes([sum(data) & 0xFF])
    def sender(*pieces, pause=2):
        return b"".join(bytes([pause, len(p) - 1]) + p for p in pieces)
    eot, can = b"\x04", b"\x18"
    bad_sum = block(2)[:-1] + bytes([(block(2)[-1] + 1) & 0xFF])
    bad_complement = block(2)[:2] + b"\0" + block(2)[3:]
    write("xmodem_receive", [
        sender(block(1), block(2), block(3), eot),
        sender(block(1), block(1), block(2), eot),
        sender(block(1), bad_sum, block(2), eot),
        sender(block(1), bad_complement, block(2), eot),
        sender(block(1), block(3), eot),
        sender(block(1), can + can),
        sender(block(1, 0x1A), eot, eot),
        sender(block(1), block(2), eot, pause=250),
        sender(block(1)[:50], block(1)[50:], eot),
    ])
    # Modem command lines (what follows "AT"), one after another, on line and off.
    import glob
    modem_tests = sorted(str(pathlib.Path(f).relative_to(ROOT / "tests"))
                         for f in glob.glob(str(ROOT / "tests" / "**" / "modem_commands_test.cpp"), recursive=True))
    commands = [c[2:] if c[:2].upper() == b"AT" else c for c in literals(*modem_tests)] if modem_tests else []
    write("hayes_commands", [bytes([n % 2]) + chunked(c.rstrip(b"\r"))[:257] for n, c in enumerate(commands)])
    names = literals("platform/dos_path_test.cpp", "platform/linux_file_system_test.cpp")
    write("dos_path", [chunked(a)[:257] + b for a, b in zip(names, names[1:] + names[:1])])
    write_telnet_codec()


def write_telnet_codec():
    """Telnet peers that read when they like: a step byte (0 the peer sends a chunk, 1 it
    takes 16 bytes a count of what waits for it, 2 the program types a chunk, 3 the line
    reads up to 32 bytes a count and one), after a first byte: 1 telnet, 0 undecided."""
    IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240

    def sends(data):
        return b"".join(b"\0" + bytes([len(data[i:i + 256]) - 1]) + data[i:i + 256] for i in range(0, len(data), 256))

    def reads(times, size=255):
        return bytes([3, size]) * times

    def takes(times, count=255):
        return bytes([1, count]) * times

    def types(data):
        return b"\2" + bytes([len(data) - 1]) + data

    bbs = bytes([IAC, DO, 24, IAC, DO, 31, IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 0, IAC, WILL, 0, IAC, SB, 24, 1, IAC, SE])
    storm = lambda *unit: bytes(unit) * (1500 // len(unit))
    write("telnet_codec", [
        b"\1" + sends(bbs) + reads(2) + takes(1) + sends(b"Welcome\r\n") + reads(1) + types(b"hi\r\xff"),
        b"\0" + sends(bbs[:7]) + reads(1) + sends(bbs[7:20]) + reads(1, 3) + sends(bbs[20:]) + reads(2),
        b"\0" + sends(b"raw text \xff\xfd\x18") + reads(1) + types(b"\xff\r"),
        b"\1" + sends(storm(IAC, DO, 31)) + reads(20) + takes(2),
        b"\1" + sends(storm(IAC, DO, 99) + storm(IAC, WILL, 42)) + reads(40),
        b"\1" + sends(storm(IAC, DO, 31, IAC, DONT, 31) * 3) + reads(40) + types(b"\xff" * 200) + takes(8) + reads(20),
        b"\1" + sends(storm(IAC, WILL, 1, IAC, WONT, 1) * 4) + reads(40, 7) + takes(3, 1) + reads(40),
        b"\1" + sends(bytes([IAC, DO, 24]) + storm(IAC, SB, 24, 1, IAC, SE) * 3) + reads(60) + takes(1),
    ])


if __name__ == "__main__":
    main()
