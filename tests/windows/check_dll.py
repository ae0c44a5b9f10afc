#!/usr/bin/env python3
"""Checks the Windows module file: its export table and its resources.

usage: check_dll.py MODULE.dll OBJDUMP [LINUX_MODULE.so]

- the export table (as OBJDUMP -p shows it) holds `main` and nothing else;
- resource "PIPL" 16000 holds the property list: byte for byte the one the Linux module hands out
  (its FxPropertyList accessor, when LINUX_MODULE.so is given), and in any case one whose entry
  point is "main";
- dialogs 200 "Talmo AE Options" and 300 "TextSelection" with their controls;
- the string table of list 420;
- bitmaps 5001 and 5055, 230 x 20 at 8 bits per pixel;
- the version resource 2.0.0.9;
- no debugging sections (.debug_*) and no symbol table: the shipped module is stripped, its
  debugging data kept apart in MODULE.dll.debug.
Prints one line per failed check; exit status 1 when any failed.
"""
import ctypes
import struct
import subprocess
import sys

failures = []


def check(ok, what):
    print(('ok    ' if ok else 'FAIL  ') + what)
    if not ok:
        failures.append(what)


# ---- the file's resource section ------------------------------------------------------------

class Pe:
    def __init__(self, path):
        self.data = open(path, 'rb').read()
        d = self.data
        (pe,) = struct.unpack_from('<I', d, 0x3C)
        assert d[pe:pe + 4] == b'PE\0\0', 'not a PE file'
        self.machine, sections = struct.unpack_from('<HH', d, pe + 4)
        (self.symbols,) = struct.unpack_from('<I', d, pe + 16)  # entries of the COFF symbol table
        (optional_size,) = struct.unpack_from('<H', d, pe + 20)
        optional = pe + 24
        self.magic = struct.unpack_from('<H', d, optional)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.resource_rva, self.resource_size = struct.unpack_from('<II', d, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw = struct.unpack_from('<8sIIII', d, table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw))

    def at(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f'rva {rva:#x} outside the sections')

    def resources(self):
        """{(type, id): bytes} with types and ids as int or str (first language of each)."""
        base = self.at(self.resource_rva)
        d = self.data

        def name(entry_name):
            if entry_name & 0x80000000:
                at = base + (entry_name & 0x7FFFFFFF)
                (n,) = struct.unpack_from('<H', d, at)
                return d[at + 2:at + 2 + 2 * n].decode('utf-16-le')
            return entry_name

        def entries(offset):
            named, numbered = struct.unpack_from('<HH', d, base + offset + 12)
            for i in range(named + numbered):
                entry_name, target = struct.unpack_from('<II', d, base + offset + 16 + 8 * i)
                yield name(entry_name), target

        found = {}
        for rtype, t in entries(0):
            for rid, r in entries(t & 0x7FFFFFFF):
                for _lang, leaf in entries(r & 0x7FFFFFFF):
                    rva, size = struct.unpack_from('<II', d, base + leaf)
                    found[(rtype, rid)] = d[self.at(rva):self.at(rva) + size]
                    break
        return found


# ---- dialog templates -----------------------------------------------------------------------

def read_sz_or_ord(data, at):
    (first,) = struct.unpack_from('<H', data, at)
    if first == 0xFFFF:
        return struct.unpack_from('<H', data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from('<H', data, end)[0] != 0:
        end += 2
    return data[at:end].decode('utf-16-le'), end + 2


def align4(n):
    return (n + 3) & ~3


def parse_dialog(data):
    style, _ext, count, x, y, cx, cy = struct.unpack_from('<IIHhhhh', data, 0)
    at = 18
    _menu, at = read_sz_or_ord(data, at)
    _klass, at = read_sz_or_ord(data, at)
    caption, at = read_sz_or_ord(data, at)
    font = None
    if style & 0x40:  # DS_SETFONT
        (points,) = struct.unpack_from('<H', data, at)
        face, at = read_sz_or_ord(data, at + 2)
        font = (points, face)
    classes = {0x80: 'Button', 0x81: 'Edit', 0x82: 'Static', 0x85: 'ComboBox'}
    controls = []
    for _ in range(count):
        at = align4(at)
        cstyle, _cext, x, y, w, h, cid = struct.unpack_from('<IIhhhhH', data, at)
        at += 18
        klass, at = read_sz_or_ord(data, at)
        text, at = read_sz_or_ord(data, at)
        (extra,) = struct.unpack_from('<H', data, at)
        at += 2 + extra
        if isinstance(klass, str):  # class names are case-insensitive
            klass = {name.upper(): name for name in classes.values()}.get(klass.upper(), klass)
        controls.append({'id': cid, 'class': classes.get(klass, klass), 'text': text, 'rect': (x, y, w, h),
                         'style': cstyle})
    return {'style': style, 'caption': caption, 'font': font, 'size': (cx, cy), 'controls': controls}


WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP = 0x40000000, 0x10000000, 0x00010000, 0x00020000
WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME = 0x80000000, 0x00C00000, 0x00080000, 0x80


def check_dialog(resources, number, caption, size, expected):
    data = resources.get((5, number))
    check(data is not None, f'dialog {number} present')
    if data is None:
        return
    dialog = parse_dialog(data)
    check(dialog['caption'] == caption, f'dialog {number} caption "{caption}" (found "{dialog["caption"]}")')
    check(dialog['font'] == (8, 'MS Sans Serif'), f'dialog {number} font MS Sans Serif 8 (found {dialog["font"]})')
    check(dialog['size'] == size, f'dialog {number} size {size} (found {dialog["size"]})')
    want_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
    check(dialog['style'] & want_style == want_style, f'dialog {number} popup, caption, system menu, modal frame')
    got = [(c['id'], c['class'], c['text'], c['rect']) for c in dialog['controls']]
    check(got == [e[:4] for e in expected], f'dialog {number} controls {[e[:4] for e in expected]} (found {got})')
    for control, e in zip(dialog['controls'], expected):
        low = control['style'] & 0xF
        check(control['style'] & (WS_CHILD | WS_VISIBLE) == WS_CHILD | WS_VISIBLE and low == e[4] and
              bool(control['style'] & WS_TABSTOP) == e[5],
              f'dialog {number} control {e[0]}: visible child, kind {e[4]}, tab stop {e[5]}')


# ---- the checks -------------------------------------------------------------------------------

def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    module, objdump = sys.argv[1], sys.argv[2]

    dump = subprocess.run([objdump, '-p', module], check=True, capture_output=True, text=True).stdout
    names = []
    if '[Ordinal/Name Pointer] Table' in dump:
        for line in dump.split('[Ordinal/Name Pointer] Table', 1)[1].splitlines()[1:]:
            if not line.strip():
                break
            names.append(line.split(']', 1)[1].strip())
    check(names == ['main'], f'export table holds main only (found {names})')
    dlls = sorted(line.split(':', 1)[1].strip().lower() for line in dump.splitlines() if 'DLL Name:' in line)
    system = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'advapi32.dll', 'msvcrt.dll'}
    check(set(dlls) <= system, f'imports only system DLLs (found {dlls})')

    headers = subprocess.run([objdump, '-h', module], check=True, capture_output=True, text=True).stdout
    sections = [line.split()[1] for line in headers.splitlines() if line.strip()[:1].isdigit()]
    debug = [name for name in sections if name.startswith('.debug')]
    check(not debug, f'no debugging sections (found {debug or "none"})')

    pe = Pe(module)
    check(pe.machine == 0x14C and pe.magic == 0x10B, '32-bit x86 module')
    check(pe.symbols == 0, f'no symbol table (found {pe.symbols} symbols)')
    resources = pe.resources()

    pipl = resources.get(('PIPL', 16000))
    check(pipl is not None, 'resource PIPL 16000 present')
    if pipl is not None:
        # Past the header (version, reserved, count): the entry-point property names "main".
        at = pipl.find(b'68xw')  # the key 'wx86', stored least significant byte first
        check(at >= 0 and pipl[at + 12:at + 17] == b'main\0', 'property list names the entry point "main"')
        if len(sys.argv) == 4:
            linux = ctypes.CDLL(sys.argv[3])
            linux.FxPropertyList.restype = ctypes.POINTER(ctypes.c_uint8)
            linux.FxPropertyList.argtypes = [ctypes.POINTER(ctypes.c_uint32)]
            size = ctypes.c_uint32(0)
            pointer = linux.FxPropertyList(ctypes.byref(size))
            expected = bytes(pointer[:size.value])
            check(pipl == expected, f'property list byte for byte the Linux module\'s ({len(pipl)} / {len(expected)} bytes)')

    check_dialog(resources, 200, 'Talmo AE Options', (186, 118), [
        (100, 'Static', 'Dynamic', (7, 7, 166, 57), 0x0, False),
        (101, 'Button', 'Enable Multiprocessing', (15, 66, 89, 16), 0x3, True),
        (102, 'Button', 'Enable MMX', (115, 66, 58, 16), 0x3, True),
        (1, 'Button', 'OK', (33, 90, 50, 14), 0x1, True),
        (2, 'Button', 'Cancel', (99, 90, 50, 14), 0x0, True),
    ])
    dialog300 = resources.get((5, 300))
    check(dialog300 is not None, 'dialog 300 present')
    if dialog300 is not None:
        d = parse_dialog(dialog300)
        check(d['caption'] == 'TextSelection', f'dialog 300 caption "TextSelection" (found "{d["caption"]}")')
        kinds = [(c['class'], c['text']) for c in d['controls']]
        check(kinds == [('Static', 'Choose A Font:'), ('ComboBox', ''), ('Edit', ''), ('Button', 'OK'),
                        ('Button', 'Cancel')], f'dialog 300: font list label, list, edit box, OK, Cancel ({kinds})')
        check(d['controls'][1]['style'] & 0x3 == 0x2, 'dialog 300 font list drops down')

    strings = {}
    for (rtype, rid), data in resources.items():
        if rtype == 6:
            at = 0
            for entry in range(16):
                (n,) = struct.unpack_from('<H', data, at)
                if n:
                    strings[(rid - 1) * 16 + entry] = data[at + 2:at + 2 + 2 * n].decode('utf-16-le')
                at += 2 + 2 * n
    expected_strings = {
        42000: '----- All errors start here -----',
        42001: "Can't Open Settings File!",
        42002: 'Picture File Not Found!',
        42003: 'Memory Allocation Failure!',
        42004: 'Keyframe already exists at this point.',
        42005: 'Settings not compatible with this version of plug-in.',
        42009: 'Host Error. Read from bad handle.',
        42010: 'Bad or Missing Picture File!',
        42011: 'Bad or Missing Movie File!',
        42012: 'Only numbers from %d to %d are accepted!',
        42015: 'Sorry, Talmo Effects only supports editing one effect at a time.',
    }
    check(strings == expected_strings, f'string table of list 420 ({len(strings)} strings)')

    for number in (5001, 5055):
        data = resources.get((2, number))
        check(data is not None, f'bitmap {number} present')
        if data is not None:
            size, width, height, planes, bits = struct.unpack_from('<IiiHH', data, 0)
            check((size, width, height, planes, bits) == (40, 230, 20, 1, 8),
                  f'bitmap {number}: 230 x 20, 8 bits per pixel (found {width} x {height}, {bits} bits)')
    if (2, 5001) in resources and (2, 5055) in resources:
        check(resources[(2, 5001)] != resources[(2, 5055)], 'the two banner pictures differ')

    version = resources.get((16, 1))
    check(version is not None, 'version resource present')
    if version is not None:
        at = version.find(struct.pack('<I', 0xFEEF04BD))
        check(at >= 0, 'version resource holds fixed file information')
        if at >= 0:
            fms, fls, pms, pls = struct.unpack_from('<IIII', version, at + 8)
            file_version = (fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF)
            product_version = (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
            check(file_version == (2, 0, 0, 9), f'file version 2.0.0.9 (found {file_version})')
            check(product_version == (2, 0, 0, 9), f'product version 2.0.0.9 (found {product_version})')
        check('2.0.0.9'.encode('utf-16-le') in version, 'version texts say 2.0.0.9')

    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
