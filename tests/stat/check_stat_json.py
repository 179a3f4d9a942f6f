#!/usr/bin/env python3
"""Checks one `orvstat json` document: it validates against the JSON Schema,
and what it says of one controller agrees with orvcli's screens of the same
controller (rsf info, vsf info, disk info, hw info).

usage: check_stat_json.py SCHEMA JSON [CONTROLLER RSF VSF DISK HW [SMART]]
SMART is the screen of "disk smart" for some drives of that controller.
Prints every disagreement and exits 1 when there is any.
"""
import json
import re
import sys

import jsonschema

problems = []


def problem(text):
    problems.append(text)


def gb(value_bytes):
    return "%.1f" % (value_bytes / 1e9)


def table_rows(screen):
    """The rows of a table screen: the lines between its two rules."""
    lines = screen.splitlines()
    rules = [i for i, line in enumerate(lines) if line.startswith("=====")]
    if len(rules) < 2:
        return []
    return [line for line in lines[rules[0] + 1:rules[1]] if line.strip()]


def check_raid_sets(controller, screen):
    rows = table_rows(screen)
    raid_sets = controller["raid_sets"]
    if len(rows) != len(raid_sets):
        problem("rsf info lists %d raid sets, json %d" % (len(rows), len(raid_sets)))
        return
    for row, raid in zip(rows, raid_sets):
        number = int(row[0:3])
        name = row[4:20].strip()
        fields = row[20:].split()
        disks, total, free, state = int(fields[0]), fields[1], fields[2], fields[-1]
        state = "incomplete" if state == "Incompleted" else state.lower()
        got = (raid["number"], raid["name"], len(raid["members"]), gb(raid["capacity_bytes"]) + "GB",
               gb(raid["free_bytes"]) + "GB", raid["state"])
        want = (number, name, disks, total, free, state)
        if got != want:
            problem("raid set %d: json %r, rsf info %r" % (number, got, want))


LEVELS = {"Raid0": "raid0", "Raid1+0": "raid10", "Raid3": "raid3", "Raid5": "raid5", "Raid6": "raid6",
          "PassThr": "pass_through", "Raid30": "raid30", "Raid50": "raid50", "Raid60": "raid60", "JBOD": "jbod"}


def volume_state_word(text):
    word = re.sub(r"\(.*\)$", "", text).strip()
    return {"Degrade": "degraded"}.get(word, word.lower().replace(" ", "_"))


def check_volumes(controller, screen):
    rows = table_rows(screen)
    volumes = controller["volume_sets"]
    raid_names = {r["number"]: r["name"] for r in controller["raid_sets"]}
    if len(rows) != len(volumes):
        problem("vsf info lists %d volume sets, json %d" % (len(rows), len(volumes)))
        return
    for row, vol in zip(rows, volumes):
        number = int(row[0:3])
        name = row[4:20].strip()
        raid_name = row[21:37].strip()
        level = LEVELS.get(row[37:44].strip(), "unknown")
        rest = row[44:].split(None, 2)
        capacity, address, state = rest[0], rest[1], volume_state_word(rest[2])
        json_address = "%02d/%02d/%02d" % (vol["scsi"]["channel"], vol["scsi"]["id"], vol["scsi"]["lun"])
        json_raid = raid_names.get(vol["raid_sets"][0], "?") if len(vol["raid_sets"]) == 1 else ""
        got = (vol["number"], vol["name"], vol["level"], gb(vol["capacity_bytes"]) + "GB", json_address, vol["state"])
        want = (number, name, level, capacity, address, state)
        if got != want:
            problem("volume set %d: json %r, vsf info %r" % (number, got, want))
        if raid_name and raid_name != json_raid:
            problem("volume set %d: json raid set %r, vsf info %r" % (number, json_raid, raid_name))


USAGES = {"HotSpare": "hot_spare", "Free": "free", "PassThr": "pass_through", "Pass Through": "pass_through",
          "JBOD": "pass_through", "Failed": "failed", "Offlined": "offline"}


def check_drives(controller, screen):
    rows = table_rows(screen)
    drives = controller["drives"]
    raid_names = {r["number"]: r["name"] for r in controller["raid_sets"]}
    sas = controller["kind"] == "sas"
    if len(rows) != len(drives):
        problem("disk info lists %d drives, json %d" % (len(rows), len(drives)))
        return
    for row, drive in zip(rows, drives):
        if sas:
            where = (int(row[5:7]),)
            rest = row[17:]
            json_where = (drive.get("enclosure"),)
        else:
            where = (int(row[3:6]),)
            rest = row[8:]
            json_where = (drive["slot"],)
        fields = re.match(r"^(.{30})\s*([\d.]+GB)\s+(.*)$", rest)
        if fields is None:
            problem("disk info row %r does not parse" % row)
            continue
        model, capacity, usage = fields.group(1).strip(), fields.group(2), fields.group(3).strip()
        if not drive["present"]:
            if (model, usage) != ("N.A.", "N.A."):
                problem("drive %r: json says empty, disk info %r" % (where, row))
            continue
        if usage == "N.A.":
            usage_word = "none"
        elif usage in USAGES:
            usage_word = USAGES[usage]
        else:
            usage_word = "raid_set"
            if raid_names.get(drive["raid_set"]) != usage:
                problem("drive %r: json raid set %r, disk info %r" % (where, drive["raid_set"], usage))
        got = (json_where, drive["model"][:30], gb(drive["capacity_bytes"]) + "GB", drive["usage"])
        want = (where, model, capacity, usage_word)
        if got != want:
            problem("drive %r: json %r, disk info %r" % (where, got, want))


def normal_name(name):
    return name.replace("Speed (RPM)", "").replace(" ", "")


def hw_sections(screen):
    """{section: [(name, value text)]}: section 0 is the controller, N enclosure N."""
    sections = {}
    section = 0
    for line in screen.splitlines():
        heading = re.match(r"^\[Enclosure#(\d+)", line)
        if heading:
            section = int(heading.group(1))
            continue
        if ":" not in line or line.startswith("GuiErrMsg") or line.startswith("["):
            continue
        name, value = line.rsplit(":", 1)
        sections.setdefault(section, []).append((normal_name(name.strip()), value.strip()))
    return sections


def reading_text(reading, screen_value):
    """The JSON reading as the screen would show it, in the screen value's style."""
    value = reading["value"]
    if reading["state"] in ("not_available",):
        return "N.A."
    if reading["kind"] == "power_supply":
        return "OK" if reading["state"] == "ok" else "FAILED"
    if reading["kind"] == "battery":
        return {"not_installed": "Not Installed", "failed": "Failed"}.get(
            reading["state"], "%d%%" % round(value * 100))
    number = re.sub(r"\s*(C|RPM|V)$", "", screen_value)
    if reading["kind"] == "voltage":
        return "%.3f" % value + screen_value[len(number):]
    return "%d" % value + screen_value[len(number):]


def check_hw(controller, screen):
    groups = {g.get("enclosure", 0): g for g in controller["sensors"]}
    empty_slots = {d["slot"] for d in controller["drives"] if not d["present"] and "enclosure" not in d}
    for section, lines in hw_sections(screen).items():
        group = groups.get(section)
        if group is None:
            problem("hw info shows section %d, json has none" % section)
            continue
        # Several sensors may share a name: they are matched in order. The
        # numbers of each kind rise in that order (an empty slot leaves a gap).
        readings = {}
        last = {}
        for reading in group["readings"]:
            readings.setdefault(normal_name(reading["name"]), []).append(reading)
            if reading["index"] <= last.get(reading["kind"], 0):
                problem("section %d: json reading %r numbered out of order" % (section, reading))
            last[reading["kind"]] = reading["index"]
        seen = {}
        for name, value in lines:
            # An empty drive slot's temperature (0 on the screen) is no reading.
            slot = re.match(r"^HDD#(\d+)Temp\.$", name)
            if slot and int(slot.group(1)) in empty_slots:
                if value != "0":
                    problem("hw info section %d shows %r for an empty slot: %r" % (section, name, value))
                if any(r["name"].replace(" ", "") == name for r in group["readings"]):
                    problem("section %d: json has a reading for the empty slot %r" % (section, name))
                continue
            index = seen.get(name, 0)
            seen[name] = index + 1
            if index >= len(readings.get(name, [])):
                problem("hw info section %d shows %r, json has no such reading" % (section, name))
                continue
            reading = readings[name][index]
            if reading_text(reading, value) != value:
                problem("section %d %r: json %r, hw info %r" % (section, name, reading, value))
        for name, same in readings.items():
            shown = seen.get(name, 0)
            for reading in same[shown:]:
                if reading["kind"] in ("fan", "voltage", "temperature"):
                    problem("section %d: json reading %r is not on hw info" % (section, name))


SMART_ROW = re.compile(r"^([ \d]{3}) (.{40})  0x([0-9a-f]{2,4})  ([ \d]{6})  ([ \d]{5})  (OK|pre-Failure)\s*$")


def check_smart(controller, screen):
    """Every drive the screen shows: its attribute rows, or its running self-test."""
    drives = {d["slot"]: d for d in controller["drives"] if d["present"]}
    shown = {}
    current = None
    for line in screen.splitlines():
        heading = re.match(r"^S\.M\.A\.R\.T Information For Drive\[#(\d+)\]$", line)
        running = re.search(r"Drive #(\d+) == >Off-Line Self-Test Is In The Progress", line)
        row = SMART_ROW.match(line)
        if heading:
            current = int(heading.group(1))
            shown[current] = []
        elif running:
            shown[int(running.group(1))] = "self-test"
            current = None
        elif row and current is not None:
            shown[current].append((int(row.group(1)), row.group(2).strip(), int(row.group(3), 16),
                                   int(row.group(4)), int(row.group(5)), row.group(6) == "pre-Failure"))
    if not shown:
        problem("disk smart shows no drive")
    for slot, rows in shown.items():
        smart = drives.get(slot, {}).get("smart")
        if smart is None:
            problem("disk smart shows drive %d, json has no S.M.A.R.T. data for it" % slot)
            continue
        if rows == "self-test":
            if not smart["self_test_running"] or smart["attributes"]:
                problem("drive %d: disk smart says a self-test runs, json %r" % (slot, smart))
            continue
        got = [(a["id"], a["name"], a["flags"], a["value"], a["threshold"], a["failing"]) for a in smart["attributes"]]
        if got != rows:
            problem("drive %d: json S.M.A.R.T. %r, disk smart %r" % (slot, got, rows))
        if smart["failing_attributes"] != sum(1 for r in rows if r[5]):
            problem("drive %d: json counts %d failing attributes, disk smart shows %r" %
                    (slot, smart["failing_attributes"], rows))


def main():
    schema = json.load(open(sys.argv[1]))
    document = json.load(open(sys.argv[2]))
    validator = jsonschema.Draft202012Validator(schema)
    for error in validator.iter_errors(document):
        problem("schema: %s at %s" % (error.message, "/".join(str(p) for p in error.absolute_path)))
    if len(sys.argv) > 3:
        number = int(sys.argv[3])
        controllers = [c for c in document["controllers"] if c["number"] == number]
        if len(controllers) != 1 or not controllers[0]["up"]:
            problem("controller %d is not in the document or not up" % number)
        else:
            screens = [open(path).read() for path in sys.argv[4:8]]
            check_raid_sets(controllers[0], screens[0])
            check_volumes(controllers[0], screens[1])
            check_drives(controllers[0], screens[2])
            check_hw(controllers[0], screens[3])
            if len(sys.argv) > 8:
                check_smart(controllers[0], open(sys.argv[8]).read())
    for text in problems:
        print(text)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
