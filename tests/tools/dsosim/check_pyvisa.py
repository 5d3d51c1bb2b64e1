"""pyvisa with the pyvisa-py backend against dsosim: "*IDN?" and a 5 MB block
over VXI-11 (TCPIP::<address>::INSTR) and over the raw socket
(TCPIP::<address>::5025::SOCKET).

Usage: check_pyvisa.py ADDRESS IDENTITY
"""

import sys

import pyvisa

BLOCK_SIZE = 5 * 1024 * 1024


def check(manager, resource, identity):
    instrument = manager.open_resource(resource)
    try:
        instrument.timeout = 20000
        instrument.read_termination = "\n"
        instrument.write_termination = "\n"
        answer = instrument.query("*IDN?")
        if answer != identity:
            print(f"FAIL {resource}: *IDN? gave {answer!r}, expected {identity!r}")
            return False
        block = instrument.query_binary_values(
            f"TEST:BLOCK? {BLOCK_SIZE}", datatype="B", container=bytes
        )
        expected = bytes(i % 256 for i in range(256)) * (BLOCK_SIZE // 256)
        if block != expected:
            print(f"FAIL {resource}: block of {len(block)} bytes differs")
            return False
        # The block's trailing line feed was consumed; the next answer is clean.
        if instrument.query("*OPC?") != "1":
            print(f"FAIL {resource}: *OPC? after the block")
            return False
        print(f"ok {resource}: {answer!r}, {len(block)} bytes intact")
        return True
    finally:
        instrument.close()


def main():
    address, identity = sys.argv[1], sys.argv[2]
    manager = pyvisa.ResourceManager("@py")
    resources = [f"TCPIP::{address}::INSTR", f"TCPIP::{address}::5025::SOCKET"]
    results = [check(manager, resource, identity) for resource in resources]
    manager.close()
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
