#!/usr/bin/env python3
"""Fails when an #include under src/ points to a higher or sibling layer, when the
folder graph has a cycle, or when a core folder includes Qt.

The layer order is read from the table in src/README.md (bottom first). The window's
folders (src/ui/*) are a second stack, read from the table marked "window folders" in
the same file and checked the same way among themselves."""
import re
import sys
from pathlib import Path

QT_FOLDERS = {"ui"}  # the only folder that may include Qt headers


def read_layers(readme: Path):
    rank, rows = {}, 0
    in_table = False
    for line in readme.read_text(encoding="utf-8").splitlines():
        if "<!-- layers:" in line:
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            if rows:
                break
            continue
        cell = line.split("|")[1]
        names = re.findall(r"`([a-z]+)`", cell)
        if not names:
            continue  # header or separator row
        for name in names:
            rank[name] = rows
        rows += 1
    return rank


def find_cycles(edges, errors):
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                cycle = trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
                errors.append("folder cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for folder in sorted(edges):
        if folder not in state:
            visit(folder, [folder])


def read_window_folders(readme: Path):
    """The window's folders by level, from the rows "| level | `folder` | what |"."""
    rank, in_table = {}, False
    for line in readme.read_text(encoding="utf-8").splitlines():
        if "<!-- window folders:" in line:
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            if rank:
                break
            continue
        cells = line.split("|")
        names = re.findall(r"`([a-z]+)`", cells[2]) if len(cells) > 3 else []
        if cells[1].strip().isdigit() and names:
            for name in names:
                rank[name] = int(cells[1])
    return rank


def check_ui_include(source, target, ui_rank, ui_edges, where, errors):
    """An include from one window folder into another: only downwards in the window's table."""
    if len(source) < 3 or len(target) < 3:
        errors.append(f"{where}: window headers are included as ui/<folder>/<file>")
        return
    here, there = source[1], target[1]
    if there not in ui_rank:
        errors.append(f"{where}: include of {'/'.join(target)}: ui/{there}/ is not a window folder")
        return
    if here == there:
        return
    ui_edges.setdefault(here, set()).add(there)
    if here in ui_rank and ui_rank[there] >= ui_rank[here]:
        kind = "sideways" if ui_rank[there] == ui_rank[here] else "upward"
        errors.append(f"{where}: {kind} include of {'/'.join(target)} (ui/{here} may use only lower window folders)")


def main(root: Path) -> int:
    src = root / "src"
    rank = read_layers(src / "README.md")
    if not rank:
        print("no layer table found in src/README.md")
        return 1
    ui_rank = read_window_folders(src / "README.md")
    if not ui_rank:
        print("no table of the window folders found in src/README.md")
        return 1
    errors = []
    edges = {}
    ui_edges = {}
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in rank:
            errors.append(f"src/{folder}/ is not in the layer table of src/README.md")
    ui_folders = sorted(p.name for p in (src / "ui").iterdir() if p.is_dir())
    for folder in ui_folders:
        if folder not in ui_rank:
            errors.append(f"src/ui/{folder}/ is not in the table of the window folders in src/README.md")
    for path in sorted((src / "ui").iterdir()):
        if path.is_file():
            errors.append(f"{path.relative_to(root)}: a window source belongs in one of the folders of src/ui/")
    include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".hpp", ".cc") or len(path.relative_to(src).parts) < 2:
            continue
        folder = path.relative_to(src).parts[0]
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            target = m.group(1)
            where = f"{path.relative_to(root)}:{number}"
            if folder not in QT_FOLDERS and re.match(r"Q[A-Za-z]|qt", target.split("/")[0]):
                errors.append(f"{where}: Qt header {target} outside ui/")
            parts = target.split("/")
            if folder == "ui" and len(parts) >= 2 and parts[0] == "ui":
                check_ui_include(path.relative_to(src).parts, parts, ui_rank, ui_edges, where, errors)
            if len(parts) < 2 or parts[0] not in rank or parts[0] == folder:
                continue
            edges.setdefault(folder, set()).add(parts[0])
            if folder in rank and rank[parts[0]] >= rank[folder]:
                kind = "sideways" if rank[parts[0]] == rank[folder] else "upward"
                errors.append(f"{where}: {kind} include of {target} ({folder} may use only lower layers)")
    # A cycle can only exist through upward edges, but report it on its own as well.
    for graph in (edges, ui_edges):
        find_cycles(graph, errors)
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} layer violation(s)")
        return 1
    print(f"layers ok: {len(folders)} folders, {len(ui_folders)} window folders")
    return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]))
