#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ (run from anywhere; rewrites them).

The targets read their inputs with libFuzzer's FuzzedDataProvider: numbers
from the end of the input (first read last in the file, least significant
byte first), strings and the rest from the front. Seed() builds inputs in
that layout so that each seed reaches the code it is meant for.
"""

import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = []

    def number(self, value, low, high):
        span = high - low
        size = max(1, (span.bit_length() + 7) // 8)
        self.back.append((value - low).to_bytes(size, "little"))
        return self

    def flag(self, value):
        return self.number(1 if value else 0, 0, 255)

    def text(self, value):
        data = value.encode() if isinstance(value, str) else value
        self.front += data.replace(b"\\", b"\\\\") + b"\\n"
        return self

    def rest(self, data):
        self.front += data.encode() if isinstance(data, str) else data
        return self

    def bytes(self):
        return bytes(self.front) + b"".join(reversed(self.back))


def words(*values):
    return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)


def opaque(data):
    return struct.pack(">I", len(data)) + data + b"\0" * ((4 - len(data) % 4) % 4)


def q_compress(data):
    return struct.pack(">I", len(data)) + zlib.compress(data)


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data.bytes() if isinstance(data, Seed) else data)


ACCEPTED = words(7, 1, 0, 0, 0, 0)  # xid, REPLY, MSG_ACCEPTED, AUTH_NONE verifier, SUCCESS


def rpcreply():
    def reply(kind, body, max_data=65536):
        return Seed().rest(body).number(kind, 0, 255).number(max_data, 0, 1 << 16)

    write("rpcreply", "create-link", reply(0, ACCEPTED + words(0, 1, 1025, 1024)))
    write("rpcreply", "device-write", reply(1, ACCEPTED + words(0, 5)))
    write("rpcreply", "device-read", reply(2, ACCEPTED + words(0, 4) + opaque(b"1.25E-3\n"), 64))
    write("rpcreply", "rpc-mismatch", reply(3, words(7, 1, 1, 0, 2, 2)))
    write("rpcreply", "prog-mismatch", reply(3, words(7, 1, 0, 0, 0, 2, 1, 1)))
    write("rpcreply", "read-stb", reply(4, ACCEPTED + words(0, 0x40)))
    write("rpcreply", "getport", reply(5, ACCEPTED + words(1024)))
    write("rpcreply", "create-link-call", reply(6, words(1, 0, 0) + opaque(b"inst0")))


def recordassembler():
    def stream(data, pieces=(), max_record=1 << 20):
        seed = Seed().rest(data)
        # Read first: the bound, the number of pieces, the pieces.
        seed.number(max_record, 0, 1 << 20).number(len(pieces), 0, 8)
        for piece in pieces:
            seed.number(piece, 1, 300)
        return seed

    write("recordassembler", "one-fragment", stream(words(0x80000005) + b"hello"))
    write("recordassembler", "two-fragments",
          stream(words(3) + b"abc" + words(0x80000002) + b"de", (1, 4, 2)))
    write("recordassembler", "two-records",
          stream(words(0x80000001) + b"x" + words(0x80000000), (3,)))
    write("recordassembler", "too-large", stream(words(0x80000010) + b"0123456789abcdef", (), 8))


def portmapperdatagram():
    call = words(0x9D6494EE, 0, 2, 100000, 2, 3, 0, 0, 0, 0, 395183, 1, 6, 0)
    write("portmapperdatagram", "getport-call", call)
    write("portmapperdatagram", "getport-answer", ACCEPTED + words(1024))
    write("portmapperdatagram", "not-registered", ACCEPTED + words(0))
    write("portmapperdatagram", "negative-port", ACCEPTED + b"\xff\xff\xff\xff")
    write("portmapperdatagram", "short", b"\0\0\4")


def scpiscanner():
    def text(data, separator=";", pieces=()):
        seed = Seed().rest(data).flag(separator == ";").number(len(pieces), 0, 6)
        for piece in pieces:
            seed.number(piece, 1, 64)
        return seed

    write("scpiscanner", "commands", text("*IDN?;:CH1:SCALE 0.5\n*OPC?\n", ";", (3, 7)))
    write("scpiscanner", "quoted", text(":SAVE:SETUP 'a;b''c';\"x\ny\"\n", ";", (5,)))
    write("scpiscanner", "block", text(":SET #210abcdefghij;*OPC?\n", ";", (1, 2, 9)))
    write("scpiscanner", "indefinite-block", text("VBS #0app.x;1\nNEXT\n"))
    write("scpiscanner", "arguments", text("1, 2 ,'a,b', #13xyz", ","))


def resourcename():
    for name, text in [("tcpip", "TCPIP::10.0.0.5::INSTR"), ("device", "tcpip1::scope.lab::gpib0,7::instr"),
                       ("ipv6", "TCPIP::[fe80::1]::inst0::INSTR"), ("socket", "TCPIP0::10.0.0.5::5025::SOCKET"),
                       ("gpib", "GPIB::7::INSTR"), ("asrl", "ASRL3::INSTR"),
                       ("usb", "USB0::0x0699::0x0401::C000001::0::RAW")]:
        write("resourcename", name, text.encode())


def identity():
    write("identity", "plain", b"TEKTRONIX,MSO58LP,C012345,CF:91.1CT FV:1.0\n")
    write("identity", "echo", b"*IDN? KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY1234,07.50\r\n")
    write("identity", "short", b"LECROY,WAVEACE\n")


def updatefeed():
    feed = ('<?xml version="1.0" encoding="UTF-8"?><halv><product apptype="TARVIK" hwtype="">'
            '<version_info version="1.15" url="http://x/setup.exe" sha1="00"/></product></halv>')
    write("updatefeed", "feed", Seed().text("1.14-2").text("1.14b").rest(feed))
    write("updatefeed", "other-product",
          Seed().text("1.9").text("1.10").rest('<halv><product apptype="OTHER"><version_info version="2"/></product></halv>'))
    write("updatefeed", "broken", Seed().text("").text("1..2").rest("<halv><product apptype='TARVIK'"))


def payloadcipher():
    write("payloadcipher", "json", Seed().rest('{"product":"TARVIK","version":"1.14"}').number(0x48414C5645524E31, 1, 2**64 - 1))
    write("payloadcipher", "repetitive", Seed().rest("ab" * 200).number(1, 1, 2**64 - 1))


def testfile():
    members = b'{"tool_version":"1.14","code":"function match_dso(m, d) { return 1; }"}'
    write("testfile", "sealed-members", Seed().rest(members).flag(True))
    write("testfile", "newer-members", Seed().rest(b'{"tool_version":"1.15","code":""}').flag(True))
    write("testfile", "unsealed-file", Seed().rest(q_compress(members)).flag(False))
    write("testfile", "not-compressed", Seed().rest(members).flag(False))


def reportfile():
    content = (b'{"binaries":[{"data":"iVBORw0KGgo=","marker":"DATA_RECEIVED_1"},'
               b'{"data":"aGVsbG8=","marker":"DATA_RECEIVED_1"},{"data":"AAE=","marker":"../x"}],'
               b'"report":"DEBUG: main.cpp:1 - start\\n"}')
    write("reportfile", "content", Seed().rest(content).flag(True))
    write("reportfile", "container", Seed().rest(q_compress(content)).flag(False))
    write("reportfile", "bad-base64", Seed().rest(b'{"binaries":[{"data":"*","marker":"m"}],"report":""}').flag(True))


def dnssd():
    add = 0x2
    seed = Seed()
    # browse reply: Add, "Scope A" in local.; then the resolve of "Scope", its A record.
    seed.number(0, 0, 5).number(add, 0, 255).text("Scope A").text("local.").flag(True)
    seed.number(1, 0, 5).flag(True).text("scope.local.").number(5025, 0, 65535)
    seed.number(2, 0, 5).flag(True).flag(True).text(b"\x0a\x00\x00\x05")
    write("dnssd", "browse-resolve-address", seed)
    seed = Seed()
    seed.number(0, 0, 5).number(add | 1, 0, 255).text("A").text("local.").flag(True)
    seed.number(0, 0, 5).number(add, 0, 255).text("A").text("local.").flag(True)
    seed.number(0, 0, 5).number(0, 0, 255).text("A").text("local.").flag(True)
    seed.number(3, 0, 5).flag(True)
    write("dnssd", "add-twice-remove-drop", seed)


def bytearray_():
    seed = Seed()
    seed.number(2, 0, 40).number(2, 0, 5).text("header,1.5\n")   # push_back a string
    seed.number(0, 0, 40).number(0, 0, 5)                          # append itself
    seed.number(24, 0, 40).number(25, 0, 40).number(26, 0, 40)     # encodings round trip
    seed.number(15, 0, 40).flag(True).number(3, -4, 300).flag(True).number(4, -4, 300).flag(False)
    seed.number(31, 0, 40).flag(True).number(28, 0, 40).flag(True).number(16, -4, 300)
    write("bytearray", "members", seed)


for make in (rpcreply, recordassembler, portmapperdatagram, scpiscanner, resourcename, identity,
             updatefeed, payloadcipher, testfile, reportfile, dnssd, bytearray_):
    make()
