#!/usr/bin/env python3
"""Prints the presets folder the plug-in uses, found the way the plug-in finds it.

The settings file in <documents>/Orvalis/Settings/ is read first; when it names another
settings folder that exists, the file there holds the settings. A damaged or missing file
means the default presets folder, as in the plug-in.

Usage: presets_folder.py <documents folder>
"""
import os
import sys
import xml.etree.ElementTree as ET

ROOT_TAG = "ORVPLG_1416705143_Plugin_Settings"
FILE_NAME = "Hollowtide.ovs"


def read(path):
    """The settings element; None when missing or not ours; "damaged" when not XML."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return "damaged"
    except OSError:
        return None
    if root.tag.lower() != ROOT_TAG.lower() or root.get("pluginName") != "Hollowtide":
        return None
    return root


def presets_folder(documents):
    settings_folder = documents + "/Orvalis/Settings/"
    default_presets = documents + "/Orvalis/Presets/Hollowtide/"

    root = read(settings_folder + FILE_NAME)
    if root is None or root == "damaged":
        return default_presets

    presets = root.get("presetsPath", default_presets)
    chosen = root.get("settingsPath", settings_folder)
    if os.path.normpath(chosen) != os.path.normpath(settings_folder) and os.path.isdir(chosen):
        # Joined as plain text, as the plug-in joins them.
        moved = read(chosen + FILE_NAME)
        if moved == "damaged":
            return default_presets
        if moved is not None:
            return moved.get("presetsPath", default_presets)
    return presets


if __name__ == "__main__":
    print(presets_folder(sys.argv[1]))
