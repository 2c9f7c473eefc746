#!/usr/bin/env python3
"""Functions longer than a limit in C++ sources, longest first (a brace-matching heuristic).

    scripts/long_functions.py [--limit N] [PATH...]     default: --limit 100 src/

A function is a brace block opened at namespace or class level whose head (the text
since the previous ';', '{' or '}') has a parameter list and is not a namespace,
class, struct, enum, union or brace initialiser. Its length runs from the head's first
line to the closing brace, both counted. Comments, strings and character literals are
blanked first so that braces inside them do not count. Lambdas and local classes
count as part of the function around them. Exit status 0 whatever it finds.
"""
import argparse
import pathlib
import re
import sys

CONTAINER = re.compile(r'\b(namespace|class|struct|enum|union)\b|\bextern\s*$')
RAW_STRING = re.compile(r'R"([^(\s]{0,16})\(')


def blank(text):
    """The text with comments, strings and character literals replaced by spaces (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and RAW_STRING.match(text, i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = RAW_STRING.match(text, i)
            end = text.find(')' + m.group(1) + '"', m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(' ')
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(' ' * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def functions(text):
    """(name, first line, line count) of each function in the source text."""
    # Preprocessor lines (with their continuations) are no part of any head.
    code = re.sub(r'(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), blank(text))
    found = []
    stack = []  # per open brace: (kind, head, first line)
    head_start = 0
    line = 1
    line_of = []  # the line of each offset
    for c in code:
        line_of.append(line)
        if c == '\n':
            line += 1
    for i, c in enumerate(code):
        if c in ';':
            head_start = i + 1
        elif c == '{':
            head = code[head_start:i]
            lead = len(head) - len(head.lstrip())
            first = line_of[min(head_start + lead, i)]
            head = ' '.join(head.split())
            in_scope = all(kind == 'container' for kind, _, _ in stack)
            bare = strip_templates(head)
            container = CONTAINER.search(bare)
            if container and '(' not in bare[:container.start()]:
                kind = 'container'
            elif in_scope and '(' in head and not head.rstrip().endswith('=') and not head.rstrip().endswith(','):
                kind = 'function'
            else:
                kind = 'block'
            stack.append((kind, head, first))
            head_start = i + 1
        elif c == '}':
            if stack:
                kind, head, first = stack.pop()
                if kind == 'function':
                    found.append((name_of(head), first, line_of[i] - first + 1))
            head_start = i + 1
    return found


def strip_templates(head):
    """The head without its template parameter lists ("template <class T> ..." -> "...")."""
    while True:
        m = re.search(r'\btemplate\s*<', head)
        if not m:
            return head
        depth, j = 0, m.end() - 1
        while j < len(head):
            depth += {'<': 1, '>': -1}.get(head[j], 0)
            j += 1
            if depth == 0:
                break
        head = head[:m.start()] + head[j:]


def name_of(head):
    """The function's name from its head: the word before the parameter list's '('."""
    head = re.sub(r'^(public|private|protected)\s*:\s*', '', head)
    m = re.search(r'((?:operator\s*\S+?)|[~\w:]+)\s*\(', strip_templates(head))
    return m.group(1).strip() if m else head[:40]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--limit', type=int, default=100, help='report functions longer than this many lines')
    ap.add_argument('paths', nargs='*', default=['src'])
    args = ap.parse_args()
    rows = []
    for root in args.paths:
        p = pathlib.Path(root)
        files = [p] if p.is_file() else sorted(q for q in p.rglob('*') if q.suffix in ('.cpp', '.hpp', '.h', '.cc'))
        for f in files:
            for name, first, count in functions(f.read_text(errors='replace')):
                if count > args.limit:
                    rows.append((count, f'{f}:{first}', name))
    for count, where, name in sorted(rows, key=lambda r: (-r[0], r[1])):
        print(f'{count:5d}  {where}  {name}')
    print(f'{len(rows)} function(s) over {args.limit} lines', file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
