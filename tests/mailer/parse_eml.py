"""Parses a message with Python's own e-mail package, for the mail tests.

    python3 parse_eml.py FILE

Prints one line per finding, every value as hex so that nothing is lost:
    header NAME HEX        each header in order, RFC 2047 decoded
    text HEX               the text part, decoded, line ends as LF
    attachment NAME TYPE HEX
    defects N              what the parser found wrong
"""
import email
import email.policy
import sys


def hexed(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return data.hex() or "-"


def main(path):
    with open(path, "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = len(msg.defects)
    for name, value in msg.items():
        print("header", name, hexed(str(value)))
    for part in msg.walk():
        defects += len(part.defects)
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            print("attachment", part.get_filename(), part.get_content_type(),
                  hexed(part.get_content()))
        elif part.get_content_type() == "text/plain":
            print("text", hexed(part.get_content().replace("\r\n", "\n")))
    print("defects", defects)


if __name__ == "__main__":
    main(sys.argv[1])
