# Prints, for every XML file named on the command line, its elements in document order as
# expat sees them: depth, qualified name, attributes in order and the element's own character
# data, each text as UTF-8 hex. The XML parser's test prints the same from our tree and compares.
import sys
import xml.parsers.expat


def dump(path):
    lines = []
    stack = []  # [line index, text parts] of the open elements

    def start(name, attributes):
        pairs = " ".join(
            attributes[i] + "=" + attributes[i + 1].encode().hex()
            for i in range(0, len(attributes), 2))
        lines.append(None)
        stack.append((len(lines) - 1, "%d %s [%s]" % (len(stack), name, pairs), []))

    def end(name):
        index, head, text = stack.pop()
        lines[index] = head + " " + "".join(text).encode().hex()

    def data(text):
        stack[-1][2].append(text)

    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True
    parser.buffer_text = True
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = data
    with open(path, "rb") as f:
        parser.ParseFile(f)
    return lines


for path in sys.argv[1:]:
    print("== " + path)
    for line in dump(path):
        print(line)
