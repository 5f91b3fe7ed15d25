"""DER in the test scripts: an element's tag, contents and end; the elements
of a body; an element written from its tag and contents."""


def tlv(data, at=0):
    """(tag, contents, end) of the DER element at `at`."""
    tag, length, at = data[at], data[at + 1], at + 2
    if length & 0x80:
        n = length & 0x7f
        length, at = int.from_bytes(data[at:at + n], 'big'), at + n
    return tag, data[at:at + length], at + length


def children(contents):
    """[(tag, contents)] of the elements that make up `contents`."""
    out, at = [], 0
    while at < len(contents):
        tag, body, at = tlv(contents, at)
        out.append((tag, body))
    return out


def encode(tag, content):
    n = len(content)
    length = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([tag]) + length + content
