#!/usr/bin/env python3
"""Writes the main window's Designer form from the catalogue beside it.

    make_form.py <out.ui>           writes the form
    make_form.py --check <file.ui>  fails when the file differs from what would be written

The catalogue: actions.tsv (one row per action, in declaration order),
menus.tsv (one row per menu and one for the menu bar, each with its entries in
order) and styles/*.qss (the style sheets, taken byte for byte). Text columns
are quoted so that leading and trailing blanks survive; "-" means "not set".
"""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))


def read_table(name):
    with open(os.path.join(HERE, name), encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    header = lines[0].split("\t")
    rows = []
    for n, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        cells = line.split("\t")
        if len(cells) != len(header):
            raise SystemExit(f"{name}:{n}: {len(cells)} cells, expected {len(header)}")
        rows.append(dict(zip(header, cells)))
    return rows


def text(cell):
    """A quoted text cell, or None for "-"."""
    if cell == "-":
        return None
    if len(cell) < 2 or cell[0] != '"' or cell[-1] != '"':
        raise SystemExit(f"unquoted text cell: {cell!r}")
    return cell[1:-1]


def style(name):
    with open(os.path.join(HERE, "styles", name), encoding="utf-8", newline="") as f:
        return f.read()


class Xml:
    """Designer's layout: one blank of indentation per level."""

    def __init__(self):
        self.out = ['<?xml version="1.0" encoding="UTF-8"?>\n']
        self.depth = 0

    def open(self, tag, **attrs):
        self.out.append(" " * self.depth + "<" + tag + self.attrs(attrs) + ">\n")
        self.depth += 1

    def close(self, tag):
        self.depth -= 1
        self.out.append(" " * self.depth + "</" + tag + ">\n")

    def leaf(self, tag, value=None, **attrs):
        pad = " " * self.depth
        if value is None or value == "":
            self.out.append(pad + "<" + tag + self.attrs(attrs) + "/>\n")
        else:
            self.out.append(pad + "<" + tag + self.attrs(attrs) + ">" + escape(value) + "</" + tag + ">\n")

    @staticmethod
    def attrs(attrs):
        return "".join(" " + k.rstrip("_") + "=" + quoteattr(v) for k, v in attrs.items())

    # Property helpers, each a <property> (or <attribute>) around one value.
    def prop(self, name, kind, value, tag="property", **extra):
        self.open(tag, name=name, **extra)
        self.leaf(kind, value)
        self.close(tag)

    def string(self, name, value, notr=False, tag="property"):
        self.open(tag, name=name)
        if notr:
            self.leaf("string", value, notr="true")
        else:
            self.leaf("string", value)
        self.close(tag)

    def boolean(self, name, value):
        self.prop(name, "bool", "true" if value else "false")

    def number(self, name, value):
        self.prop(name, "number", str(value))

    def enum(self, name, value):
        self.prop(name, "enum", value)

    def size(self, name, w, h):
        self.open("property", name=name)
        self.open("size")
        self.leaf("width", str(w))
        self.leaf("height", str(h))
        self.close("size")
        self.close("property")

    def rect(self, name, x, y, w, h):
        self.open("property", name=name)
        self.open("rect")
        for tag, v in (("x", x), ("y", y), ("width", w), ("height", h)):
            self.leaf(tag, str(v))
        self.close("rect")
        self.close("property")

    def size_policy(self, h, v):
        self.open("property", name="sizePolicy")
        self.open("sizepolicy", hsizetype=h, vsizetype=v)
        self.leaf("horstretch", "0")
        self.leaf("verstretch", "0")
        self.close("sizepolicy")
        self.close("property")

    def icon(self, off=None, on=None, name="icon", tag="property"):
        self.open(tag, name=name)
        self.open("iconset")
        if off:
            self.leaf("normaloff", off)
        if on:
            self.leaf("normalon", on)
        self.close("iconset")
        self.close(tag)

    def font(self, italic=False, point_size=None):
        self.open("property", name="font")
        if italic or point_size:
            self.open("font")
            if point_size:
                self.leaf("pointsize", str(point_size))
                self.leaf("weight", "50")
                self.leaf("italic", "false")
                self.leaf("bold", "false")
            if italic:
                self.leaf("italic", "true")
            self.close("font")
        else:
            self.leaf("font")
        self.close("property")

    def box_layout(self, cls, name):
        self.open("layout", class_=cls, name=name)
        self.number("spacing", 0)
        for side in ("leftMargin", "topMargin", "rightMargin", "bottomMargin"):
            self.number(side, 0)


def write_action(x, a):
    x.open("action", name=a["Action"])
    # setupUi order: checkable, checked, icon, font, auto-repeat; the texts
    # follow in the order retranslateUi sets them.
    if a["Check"] != "-":
        x.boolean("checkable", True)
    if a["Check"] == "checked":
        x.boolean("checked", True)
    off = a["IconOff"] if a["IconOff"] != "-" else None
    on = a["IconOn"] if a["IconOn"] != "-" else None
    if off or on:
        x.icon(off, on)
    if a["Font"] != "-":
        x.font(italic=a["Font"] == "italic")
    if a["AutoRepeat"] == "off":
        x.boolean("autoRepeat", False)
    for column, prop in (("Text", "text"), ("IconText", "iconText"), ("ToolTip", "toolTip"),
                         ("StatusTip", "statusTip"), ("Shortcut", "shortcut")):
        value = text(a[column])
        if value is not None:
            x.string(prop, value)
    x.close("action")


MENU_SETTINGS = {
    "NoFocus": lambda x: x.enum("focusPolicy", "Qt::NoFocus"),
    "Enabled": lambda x: x.boolean("enabled", True),
    "MouseTracking": lambda x: x.boolean("mouseTracking", True),
    "NoContextMenu": lambda x: x.enum("contextMenuPolicy", "Qt::NoContextMenu"),
    "French/France": lambda x: locale(x, "French", "France"),
}


def locale(x, language, country):
    x.open("property", name="locale")
    x.leaf("locale", language=language, country=country)
    x.close("property")


def write_menu(x, m, children, actions, menus):
    x.open("widget", class_="QMenu", name=m["Menu"])
    if m["Icon"] != "-":
        x.icon(m["Icon"])
    if m["Font"] == "9pt":
        x.font(point_size=9)
    elif m["Font"] != "-":
        raise SystemExit(f"{m['Menu']}: unknown font {m['Font']!r}")
    for setting in ([] if m["Settings"] == "-" else m["Settings"].split(",")):
        if setting not in MENU_SETTINGS:
            raise SystemExit(f"{m['Menu']}: unknown setting {setting!r}")
        MENU_SETTINGS[setting](x)
    status = text(m["StatusTip"])
    if status is not None:
        x.string("statusTip", status)
    x.string("title", text(m["Title"]))
    for child in children.get(m["Menu"], []):
        write_menu(x, child, children, actions, menus)
    write_entries(x, m, actions, menus)
    x.close("widget")


def write_entries(x, m, actions, menus):
    for entry in ([] if m["Entries"] == "-" else m["Entries"].split(" ")):
        if entry != "separator" and entry not in actions and entry not in menus:
            raise SystemExit(f"{m['Menu']}: unknown entry {entry!r}")
        x.leaf("addaction", name=entry)


def write_body(x):
    x.open("widget", class_="QWidget", name="centralWidget")
    x.box_layout("QHBoxLayout", "horizontalLayout")
    x.open("item")
    x.open("widget", class_="QSplitter", name="splitter")
    x.enum("orientation", "Qt::Horizontal")
    x.open("widget", class_="QWidget", name="mainDisplay")
    x.box_layout("QHBoxLayout", "horizontalLayout_2")
    x.close("layout")
    x.close("widget")
    x.open("widget", class_="QTabWidget", name="tabWidget")
    x.size_policy("Fixed", "Expanding")
    x.size("maximumSize", 300, 16777215)
    x.string("styleSheet", style("tabwidget.qss"), notr=True)
    x.size("iconSize", 24, 24)
    x.number("currentIndex", 1)
    tabs = (("brushTab", "verticalLayout_3", None, ":/Icons/ico_asClay.png"),
            ("renderTab", "verticalLayout_5", None, ":/Icons/ico_renderTab.png"),
            ("historyTab", "verticalLayout_6", ":/Icons/history.png", None))
    for page, layout, off, on in tabs:
        x.open("widget", class_="QWidget", name=page)
        x.icon(off, on, tag="attribute")
        x.string("title", "", tag="attribute")
        x.box_layout("QVBoxLayout", layout)
        if page == "historyTab":
            write_history_list(x)
        x.close("layout")
        x.close("widget")
    x.close("widget")
    x.close("widget")
    x.close("item")
    x.close("layout")
    x.close("widget")


def write_history_list(x):
    x.open("item")
    x.open("widget", class_="QListWidget", name="historyList")
    x.string("styleSheet", style("historylist.qss"), notr=True)
    x.enum("frameShape", "QFrame::NoFrame")
    x.enum("verticalScrollBarPolicy", "Qt::ScrollBarAlwaysOn")
    x.enum("horizontalScrollBarPolicy", "Qt::ScrollBarAlwaysOff")
    x.prop("editTriggers", "set", "QAbstractItemView::NoEditTriggers")
    x.prop("showDropIndicator", "bool", "false", stdset="0")
    x.enum("defaultDropAction", "Qt::IgnoreAction")
    x.enum("selectionMode", "QAbstractItemView::SingleSelection")
    x.enum("verticalScrollMode", "QAbstractItemView::ScrollPerPixel")
    x.close("widget")
    x.close("item")


def build():
    actions = read_table("actions.tsv")
    menus = read_table("menus.tsv")
    if [int(a["No"]) for a in actions] != list(range(1, len(actions) + 1)):
        raise SystemExit("actions.tsv: rows must be numbered 1, 2, ... in order")
    action_names = {a["Action"] for a in actions}
    bar, menus = menus[0], menus[1:]
    menu_names = {m["Menu"] for m in menus}
    children = {}
    for m in sorted(menus, key=lambda m: int(m["No"])):
        children.setdefault(m["Parent"], []).append(m)

    x = Xml()
    x.open("ui", version="4.0")
    x.leaf("class", "MainWindow")
    x.open("widget", class_="QMainWindow", name="MainWindow")
    x.rect("geometry", 0, 0, 1280, 720)
    x.size_policy("Maximum", "Preferred")
    x.enum("contextMenuPolicy", "Qt::NoContextMenu")
    x.string("windowTitle", "Tamvoral")
    x.icon(":/Icons/logo.ico", name="windowIcon")
    x.string("styleSheet", style("window.qss"), notr=True)
    write_body(x)
    x.open("widget", class_="QMenuBar", name="menuBar")
    x.rect("geometry", 0, 0, 1280, 21)
    x.boolean("mouseTracking", True)
    x.boolean("acceptDrops", False)
    x.boolean("nativeMenuBar", False)
    for m in children.get("menuBar", []):
        write_menu(x, m, children, action_names, menu_names)
    write_entries(x, bar, action_names, menu_names)
    x.close("widget")
    x.open("widget", class_="QStatusBar", name="statusBar")
    x.string("styleSheet", style("statusbar.qss"), notr=True)
    x.close("widget")
    for a in actions:
        write_action(x, a)
    x.close("widget")
    x.leaf("resources")
    x.leaf("connections")
    x.close("ui")
    return "".join(x.out)


def main(argv):
    if len(argv) == 2:
        with open(argv[1], "w", encoding="utf-8", newline="") as f:
            f.write(build())
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], encoding="utf-8", newline="") as f:
            if f.read() != build():
                print(f"{argv[2]} is not what {os.path.basename(argv[0])} writes from the catalogue; run it again")
                return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
