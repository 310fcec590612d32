#!/usr/bin/env python3
"""Writes the game's scenes between the levels: the splash, the title screen,
each world's main menu, world menu and level select, and the world intros.

    tools/menus/make_scenes.py [CONTENT_DIR] [--out DIR]

The scenes share one look per world, so they are made here rather than by
hand. The level list (content/scenes.json) decides where an intro's start
button leads: to the world's first level once the game has it, else to the
world's menu. Run it again after adding levels.
"""
import argparse
import json
import os
import sys

REF = [1920, 1080]

WORLDS = [
    # number, name, sky, accent, ground, enemy colour, enemy mesh, story
    dict(n=1, name="EMBER PLAINS", sky="#1b1530", accent="#ff7a1a", ground="#2b2d42", enemy="#2ec4b6",
         mesh="box", intro="W1 Intro Anim", voices=["world1Enemy"],
         story=["Far away, the Ember burns at the heart of the plains.",
                "Its warmth keeps every fire of the world alight.",
                "But tonight the Cubes came rolling out of the dark...",
                "\"We will put out the Ember, flame by flame!\"",
                "Only one small ball of fire can still stop them."]),
    dict(n=2, name="FROST CAVERNS", sky="#0e2233", accent="#48cae4", ground="#1d3557", enemy="#e0fbfc",
         mesh="sphere", intro="World 2 Intro", voices=[],
         story=["Below the plains lie the Frost Caverns.",
                "The Rollers slide on the ice, faster than the wind.",
                "Keep your flame burning, or the cold will take it."]),
    dict(n=3, name="TOXIC MARSH", sky="#142414", accent="#80ed99", ground="#1b3a1b", enemy="#c7f464",
         mesh="cone", intro="World 3 Intro", voices=["world3Enemy"],
         story=["The marsh bubbles with green smoke.",
                "\"Sssso, the little flame has come to drown!\"",
                "The Spikes hide in every puddle. Jump well."]),
    dict(n=4, name="VOID CITADEL", sky="#1a0f26", accent="#c77dff", ground="#2a1a3a", enemy="#ff4d6d",
         mesh="torus", intro="World 4 Intro", voices=["world4Enemy1", "world4Enemy2"],
         story=["At the edge of the world stands the Void Citadel.",
                "\"You have come far, spark. No further.\"",
                "\"My Void will swallow your Ember whole!\"",
                "This is the last road. Burn brighter than ever."]),
]

WHITE = "#ffffff"
TEXT = "#e0e1dd"
# The go-ahead buttons' green: dark enough for their white captions to read.
GO = "#079a72"
PANEL = "Sprites/UI/panel.png"


def shade(color, f):
    """`color` ("#rrggbb") darkened towards black by the factor `f`."""
    return "#" + "".join("%02x" % int(int(color[i:i + 2], 16) * f) for i in (1, 3, 5))


def first_level(w):
    return "Level %d" % ((w - 1) * 10 + 1)


def main_menu(w):
    return "MainMenuW%d" % w


def level_select(w):
    return "WORLD %d LEVELS" % w


def world_menu(w):
    return "WorldMenuW%d" % w


# ---- UI pieces -------------------------------------------------------------

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    if stretch:
        return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                "position": [0, 0], "size": [0, 0]}
    a = list(anchor)
    return {"type": "UIRect", "anchorMin": a, "anchorMax": a, "pivot": list(pivot or anchor),
            "position": list(pos), "size": list(size)}


def text_obj(name, text, font, color=TEXT, **r):
    return {"name": name, "components": [rect(**r), {"type": "Text", "text": text, "fontSize": font,
                                                     "color": color, "alignment": "center"}]}


def panel_image(color):
    return {"type": "Image", "sprite": PANEL, "imageType": "sliced", "sliceBorder": 24, "color": color}


def on_click(*calls):
    return {"type": "Button", "onClick": [c for c in calls]}


def call(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, label, color, click, extra=(), font=52, active=True, children=(), **r):
    obj = {"name": name,
           "components": [rect(**r), {"type": "Image", "color": color}, on_click(*click)] + list(extra),
           "children": ([text_obj("Label", label, font, WHITE, size=r.get("size", (100, 100)))] if label else [])
           + list(children)}
    if not active:
        obj["active"] = False
    return obj


def load_button(name, label, color, scene, **r):
    """A button that loads a fixed scene at once."""
    return button(name, label, color, [call(".", "LoadLevelMenu", "LoadLevel")],
                  extra=[{"type": "LoadLevelMenu", "levelToLoad": scene}], **r)


def back_button(scene):
    arrow = {"name": "Arrow", "rotation": [0, 0, 180],
             "components": [rect(size=(64, 64)), {"type": "Image", "sprite": "Sprites/UI/play.png"}]}
    return button("Back", None, "#3d405b", [call(".", "LoadLevelMenu", "LoadLevel")],
                  extra=[{"type": "LoadLevelMenu", "levelToLoad": scene}], children=[arrow],
                  anchor=(0, 1), pos=(40, -40), size=(120, 120))


def gem_balance():
    # Room for six digits: a longer balance would wrap under the first line.
    return {"name": "Gems", "components": [rect(anchor=(1, 1), pos=(-40, -40), size=(360, 110)),
                                           panel_image("#00000066")],
            "children": [
                {"name": "Icon", "components": [rect(anchor=(0, 0.5), pos=(30, 0), size=(70, 70)),
                                                {"type": "Image", "sprite": "Sprites/UI/gem.png"}]},
                {"name": "Count", "components": [
                    rect(anchor=(1, 0.5), pos=(-30, 0), size=(230, 80)),
                    {"type": "Text", "text": "0", "fontSize": 54, "color": WHITE, "alignment": "right"},
                    {"type": "GemBalance", "text": "."}]}]}


def world_arrows(w, scene_of, y=0):
    """Ways to the neighbouring worlds' screens, shown once that world is open."""
    out = []
    for other, side, turn in ((w - 1, 0, 180), (w + 1, 1, 0)):
        if not 1 <= other <= 4:
            continue
        arrow = {"name": "Arrow", "rotation": [0, 0, turn],
                 "components": [rect(size=(80, 80)), {"type": "Image", "sprite": "Sprites/UI/play.png"}]}
        b = button("World%d" % other, None, "#00000055", [call(".", "LoadLevelMenu", "LoadLevel")],
                   extra=[{"type": "LoadLevelMenu", "levelToLoad": scene_of(other)},
                          {"type": "WorldGate", "world": other, "scene": scene_of(other)}],
                   children=[arrow], anchor=(side, 0.5), pos=(60 if side == 0 else -60, y), size=(140, 200))
        out.append(b)
    return out


def overlay():
    return {"name": "Overlay", "components": [{"type": "Canvas", "referenceResolution": REF, "order": 100}],
            "children": [{"name": "Fade", "components": [rect(stretch=True),
                                                         {"type": "Image", "color": "#000000ff",
                                                          "raycastTarget": False}]}]}


def canvas(children):
    return {"name": "UI", "components": [{"type": "Canvas", "referenceResolution": REF}], "children": children}


# ---- The first session: a new player's way in -------------------------------

def tap_anywhere(click, extra=()):
    """A screen-sized button under everything else: a tap that lands on no other button still moves
    the player on. First in its canvas, so every other button is drawn, and pressed, over it."""
    return {"name": "TapAnywhere",
            "components": [rect(stretch=True), {"type": "Image", "color": "#00000000"}, on_click(*click)]
            + list(extra)}


def skip_button():
    """Straight to the end of the story: the world's title and START."""
    return button("Skip", "SKIP", "#3d405b", [call("/Dialogue", "Dialogue", "Skip")],
                  anchor=(1, 1), pos=(-40, -40), size=(260, 110), font=48)


def menu_keys(*defaults):
    """Keyboard and pad play of the screen: a focus the arrows move, and the default buttons that
    Space or a pad's A press when nothing has the focus (first shown first)."""
    return {"type": "MenuKeys", "defaults": list(defaults), "focusRing": "FocusRing"}


def how_to_play_button():
    """The how-to-play card on request; the first level teaches the tap itself."""
    return button("HowToPlayButton", "?", "#3d405b", [call("/UI/HowToPlay", "ShowPanel", "Show")],
                  anchor=(0, 1), pos=(320, -40), size=(120, 120), font=72)


# ---- Scene pieces ----------------------------------------------------------

def camera(sky, pos=(0, 2.2, -7.5), rot=(10, 0, 0)):
    return {"name": "Main Camera", "position": list(pos), "rotation": list(rot),
            "components": [{"type": "Camera", "background": sky, "fieldOfView": 55, "farClip": 400}]}


def sun(W):
    """The world's light, as its levels have it."""
    sun_c, ambient, ground = STAGES[W["n"]]["light"]
    return {"name": "Sun", "rotation": [50, -30, 0],
            "components": [{"type": "Light", "color": sun_c, "intensity": 1.1, "ambient": ambient,
                            "groundAmbient": ground}]}


def flow(back=None, extra=()):
    comps = [{"type": "SceneFader", "img": "/Overlay/Fade", "curve": "curves/fade.json"}]
    if back:
        comps.append({"type": "BackKey", "backButton": back})
    return {"name": "Flow", "components": comps + list(extra)}


def music(scene_name):
    """Tells the music keeper (made on first use) which scene this is, so the world's music plays on.

    The keeper alone plays music. Per-world music objects beside it would go on under its boss and
    credits tracks, since nothing removes world 4's, so the scenes carry no world music spawner."""
    return {"name": "AudioLevelName",
            "components": [{"type": "AudioLevelName", "LevelName": scene_name, "audioM": "MusicKeeper"}]}


def settings_button(x=180):
    gear = text_obj("Icon", "\u2699", 80, WHITE, size=(120, 120))
    return button("SettingsButton", None, "#3d405b", [call("/UI/Settings", "SettingsMenu", "Show")],
                  children=[gear], anchor=(0, 1), pos=(x, -40), size=(120, 120))


def settings_panel():
    return {"template": "SettingsPanel", "name": "Settings"}


def settings(x=180, panels=()):
    """The sound and vibration settings: the button that shows the shared panel, then the screen's
    own panels and the settings panel, last so that each covers the buttons behind it."""
    return [settings_button(x)] + list(panels) + [settings_panel()]


def spin(target, seconds, axis=1):
    keys = [[0, [0, 0, 0]], [seconds, [360 if axis == 0 else 0, 360 if axis == 1 else 0, 0]]]
    return {"target": target, "property": "rotation", "keys": keys}


def bob(target, base, height, seconds):
    x, y, z = base
    return {"target": target, "property": "position", "ease": "inOutSine",
            "keys": [[0, [x, y, z]], [seconds / 2, [x, y + height, z]], [seconds, [x, y, z]]]}


def mesh(name, kind, color, emission="#000000", pos=(0, 0, 0), scale=(1, 1, 1), rot=None, shading=None):
    m = {"type": "Mesh", "mesh": kind, "color": color, "emission": emission}
    if shading:
        m["shading"] = shading
    o = {"name": name, "position": list(pos), "scale": list(scale), "components": [m]}
    if rot:
        o["rotation"] = list(rot)
    return o


# Each world's stage: what its ember stands on, the liquid under it, the props
# around it and the look of its enemies, in the colours of its levels.
STAGES = {
    1: dict(liquid=("#d04400", "#5a1400", "lava"), light=("#ffd9b0", "#4a3a4a", "#8a3010"),
            base=[mesh("Slab", "box", "#272930", "#050507", (0, -0.6, 0), (4.6, 0.6, 2.6)),
                  mesh("Trim F", "box", "#ffb45a", "#663300", (0, -0.28, -1.32), (4.6, 0.06, 0.1)),
                  mesh("Trim B", "box", "#ffb45a", "#663300", (0, -0.28, 1.32), (4.6, 0.06, 0.1)),
                  mesh("Tooth", "cone", "#2e2a35", "#0a0608", (-1.4, -1.3, -1.1), (0.9, 0.9, 0.6), (180, 0, 0)),
                  mesh("Tooth2", "cone", "#2e2a35", "#0a0608", (1.2, -1.2, -1.1), (0.7, 0.7, 0.5), (180, 0, 0))],
            props=[{"template": "Pillar", "name": "Torch L", "position": [-3.2, 1.2, 1.5], "scale": [0.4, 1.2, 0.4]},
                   {"template": "Pillar", "name": "Torch R", "position": [3.2, 1.2, 1.5], "scale": [0.4, 1.2, 0.4]}],
            enemy=("sphere", "#ffcf70", "#7a3a00")),
    2: dict(liquid=("#0a2238", "#020a14", "water"), light=("#e8f4ff", "#5d7fa3", "#1a3a5a"),
            base=[mesh("Floe", "cylinder", "#4d7494", "#0c1c2a", (0, -0.6, 0), (3.6, 0.3, 2.4)),
                  mesh("Icicle", "cone", "#cfe9ff", "#3a86c8", (-0.9, -1.3, -1.0), (0.35, 1.0, 0.35), (180, 0, 0)),
                  mesh("Icicle2", "cone", "#e7f5ff", "#4a96d8", (0.3, -1.1, -1.1), (0.25, 0.7, 0.25), (180, 0, 0)),
                  mesh("Icicle3", "cone", "#cfe9ff", "#3a86c8", (1.2, -1.4, -0.9), (0.4, 1.2, 0.4), (180, 0, 0))],
            props=[{"template": "IceSpire", "name": "Spire L", "position": [-3.4, 1.2, 1.6], "scale": [0.9, 2.4, 0.9]},
                   {"template": "IceSpire", "name": "Spire R", "position": [3.3, 0.8, 2.2], "scale": [0.7, 1.8, 0.7]}],
            enemy=("sphere", "#ffffff", "#5a7890")),
    3: dict(liquid=("#357d17", "#0e2a04", "acid"), light=("#d8e8a0", "#3f4d2f", "#2a4a10"),
            base=[mesh("Stone", "box", "#1d2619", "#040603", (0, -0.6, 0), (3.2, 0.6, 2.4), (0, 8, 4)),
                  mesh("Broken", "box", "#1d2619", "#040603", (2.1, -0.8, 0.3), (1.2, 0.5, 1.4), (0, -20, -14)),
                  mesh("Moss", "sphere", "#33552a", "#0a1806", (-0.6, -0.28, 0.2), (2.4, 0.2, 1.8)),
                  mesh("Root", "cylinder", "#4a3a28", "#0e0904", (-1.4, -1.1, -1.0), (0.1, 0.6, 0.1), (0, 0, 25))],
            props=[{"template": "SwampTree", "name": "Tree L", "position": [-3.4, 1.0, 1.8], "scale": [0.35, 1.4, 0.35]},
                   {"template": "SwampTree", "name": "Tree R", "position": [3.4, 0.7, 2.4], "scale": [0.3, 1.1, 0.3]}],
            enemy=("box", "#e9e4d0", "#3a3626")),
    4: dict(liquid=("#cc1f66", "#4a0620", "magma"), light=("#ffd6f5", "#5a189a", "#8a104a"),
            base=[mesh("Plate", "box", "#1a1420", "#07040a", (0, -0.6, 0), (4.2, 0.5, 2.6)),
                  mesh("Seam", "box", "#ff5ea8", "#d0106a", (0, -0.6, -1.32), (4.2, 0.06, 0.04), shading="unlit"),
                  mesh("Spike", "cone", "#2a1f33", "#0a040e", (-1.3, -1.3, -1.0), (0.3, 1.0, 0.3), (180, 0, 0)),
                  mesh("Spike2", "cone", "#2a1f33", "#0a040e", (1.3, -1.3, -1.0), (0.3, 1.0, 0.3), (180, 0, 0))],
            props=[{"template": "ForgeObelisk", "name": "Obelisk L", "position": [-3.3, 1.2, 1.6], "scale": [0.6, 1.8, 0.6]},
                   {"template": "ForgeObelisk", "name": "Obelisk R", "position": [3.3, 1.2, 1.6], "scale": [0.6, 1.8, 0.6]}],
            enemy=("cone", "#fff0a0", "#8a6a00")),
}


def stage(W):
    """The world's ember on a piece of its own course over its liquid, its props either side and
    two of its enemies circling."""
    S = STAGES[W["n"]]
    color, glow, shading = S["liquid"]
    kind, enemy, enemy_glow = S["enemy"]
    objs = [mesh("Liquid", "surface", color, glow, (0, -2.2, 6), (60, 1, 30), shading=shading)]
    objs += S["base"] + S["props"]
    objs += [
        {"name": "Ember", "position": [0, 0.5, 0],
         "components": [{"type": "Mesh", "mesh": "sphere", "color": W["accent"], "emission": "#5a2000"},
                        {"type": "ParticleEmitter", "preset": "fire", "loop": True, "burst": 0, "rate": 40,
                         "lifetime": 0.7, "speed": 1.4, "size": 0.4, "startColor": "#ffd166",
                         "endColor": "#ef233c00"}]},
        {"name": "Ring", "position": [0, 0.5, 0], "children": [
            mesh("EnemyA", kind, enemy, enemy_glow, (2.4, 0, 0), (0.6, 0.6, 0.6)),
            mesh("EnemyB", kind, enemy, enemy_glow, (-2.4, 0, 0), (0.6, 0.6, 0.6))]},
        {"name": "Motion", "components": [{"type": "Timeline", "loop": True, "tracks": [
            spin("/Ring", 8), spin("/Ring/EnemyA", 2, 0), spin("/Ring/EnemyB", 2, 0),
            bob("/Ember", (0, 0.5, 0), 0.25, 2.4)]}]},
    ]
    return objs


def title(text, size=130, y=-70, color="#ffb45a"):
    return text_obj("Title", text, size, color, anchor=(0.5, 1), pos=(0, y), size=(1500, 170))


def subtitle(text, y=-240, color=TEXT):
    return text_obj("World", text, 56, color, anchor=(0.5, 1), pos=(0, y), size=(1200, 70))


def how_to_play():
    lines = ("HOW TO PLAY\n\nTap to jump, tap again in the air to jump twice.\n"
             "Grab gems to fill the fever bar: on fire, you smash through enemies.\n"
             "Touch an enemy without fire and the run is over.\nReach the goal to open the next level.")
    return {"name": "HowToPlay", "active": False,
            "components": [rect(stretch=True), {"type": "Image", "color": "#000000b0"},
                           {"type": "ShowPanel", "panel": "."}],
            "children": [
                {"name": "Card", "components": [rect(size=(1300, 760)), panel_image("#2e3a66")],
                 "children": [
                     text_obj("Text", lines, 50, WHITE, anchor=(0.5, 1), pos=(0, -60), size=(1200, 520)),
                     button("Close", "GOT IT", GO, [call("/UI/HowToPlay", "ShowPanel", "Hide")],
                            anchor=(0.5, 0), pos=(0, 50), size=(380, 120))]}]}


def switch(name, on_change, pos, size=(240, 96)):
    """An ON/OFF switch in the settings panel's look."""
    def face(label, color, image=None):
        comps = [rect(size=size)]
        if image:
            comps.append({"type": "Image", "color": image})
            return {"name": "On", "components": comps,
                    "children": [text_obj("Label", label, 40, color, size=size)]}
        comps.append({"type": "Text", "text": label, "fontSize": 40, "color": color, "alignment": "center"})
        return {"name": "Off", "components": comps}
    return {"name": name,
            "components": [rect(pos=pos, size=size),
                           {"type": "Image", "color": "#3d405b"},
                           {"type": "Toggle", "isOn": False, "graphic": "On", "onValueChanged": [on_change]}],
            "children": [face("OFF", "#b8b8c8"), face("ON", WHITE, GO)]}


def privacy_question():
    """Asked once, on the first start: usage data and personalised ads, both off until the player
    says yes. Only its two buttons close it; a press beside them does nothing."""
    text = ("Emberball can send anonymous usage data (the screens, levels and ads you see, with a random "
            "number for this install) to help us make the game better, and can ask for ads chosen for you. "
            "Both are up to you, and you can change them any time in the settings.")
    choices = call("/UI/Privacy", "PrivacyChoices", "analyticsPressToggle")
    ads = call("/UI/Privacy", "PrivacyChoices", "adsPressToggle")
    # An answer is also the title's tap: the player came to play, so it goes on as TAP TO PLAY does.
    play = call("/UI/PlayButton", "LoadScenes", "LoadLevel")
    card = {"name": "Card", "components": [rect(size=(1400, 820)), panel_image("#2e3a66")], "children": [
        text_obj("Title", "BEFORE YOU PLAY", 80, WHITE, anchor=(0.5, 1), pos=(0, -40), size=(1300, 110)),
        text_obj("Text", text, 36, TEXT, anchor=(0.5, 1), pos=(0, -165), size=(1300, 170)),
        text_obj("AnalyticsLabel", "SHARE USAGE DATA", 48, TEXT, pos=(-200, -10), size=(620, 100)),
        switch("AnalyticsToggle", choices, (330, -10)),
        text_obj("AdsLabel", "PERSONALISED ADS", 48, TEXT, pos=(-200, -125), size=(620, 100)),
        switch("AdsToggle", ads, (330, -125)),
        button("AcceptAll", "ACCEPT ALL", GO, [call("/UI/Privacy", "PrivacyChoices", "AcceptAll"), play],
               anchor=(0.5, 0), pos=(-300, 50), size=(520, 130), font=52),
        button("ConfirmChoices", "CONFIRM CHOICES", "#118ab2",
               [call("/UI/Privacy", "PrivacyChoices", "Confirm"), play],
               anchor=(0.5, 0), pos=(300, 50), size=(520, 130), font=48)]}
    # The shade takes every press the card's buttons do not, so nothing behind it (the title's
    # tap-anywhere) answers for the player.
    panel = {"name": "Panel", "active": False,
             "components": [rect(stretch=True), {"type": "Image", "color": "#05030ce0"}, on_click()],
             "children": [card]}
    return {"name": "Privacy",
            "components": [rect(stretch=True),
                           {"type": "PrivacyChoices", "panel": "Panel", "analyticsToggle": "Panel/Card/AnalyticsToggle",
                            "adsToggle": "Panel/Card/AdsToggle", "clickSound": "Click"}],
            "children": [{"name": "Click", "components": [{"type": "AudioSource", "clip": "Sounds/button.wav",
                                                          "output": "fx"}]}, panel]}


def save_service():
    """The save file's service and the catalogue it writes, before the Store was ever shown."""
    return [{"name": "SaveService", "components": [{"type": "SaveLoad"}]}, {"template": "Catalogue"}]


def scene(objects, settings=None):
    # Named in the file, so a hand edit of a made scene is seen as one.
    s = {"generatedBy": "tools/menus/make_scenes.py"}
    if settings:
        s["settings"] = settings
    s["objects"] = objects
    return s


# ---- The scenes ------------------------------------------------------------

def splash(_):
    tl = {"type": "Timeline", "tracks": [
        {"target": "/UI/Logo", "property": "scale", "ease": "outBack",
         "keys": [[0, [0.6, 0.6, 1]], [0.8, [1, 1, 1]]]},
        {"target": "/UI/Logo/Label", "property": "color",
         "keys": [{"time": 0, "value": "#ffb45a00"}, {"time": 0.8, "value": "#ffb45a"},
                  {"time": 2.2, "value": "#ffb45a"}, {"time": 2.8, "value": "#ffb45a00"}]}]}
    logo = {"name": "Logo", "components": [rect(size=(1400, 300))],
            "children": [text_obj("Label", "EMBER FORGE", 150, "#ffb45a", size=(1400, 300))]}
    # The first scene carries the ads and analytics services; they stay for the whole run.
    return scene([
        {"template": "GameServices"},
        camera("#000000"), music("Splash"),
        {"name": "Flow", "components": [
            {"type": "LoadAfterTime", "isSplash": True, "waitTime": 3, "levelToLoad": "Start"}, tl,
            menu_keys("/UI/TapAnywhere")]},
        canvas([tap_anywhere([call(".", "LoadLevelMenu", "LoadLevel")],
                              [{"type": "LoadLevelMenu", "levelToLoad": "Start"}]),
                logo, text_obj("Presents", "presents", 48, "#8d99ae", pos=(0, -200), size=(800, 80))]),
    ])


def start(have):
    W = WORLDS[0]
    play = button("PlayButton", "TAP TO PLAY", GO, [call(".", "LoadScenes", "LoadLevel")],
                  extra=[{"type": "LoadScenes", "levelToLoad": main_menu(1)}], font=64,
                  anchor=(0.5, 0), pos=(0, 150), size=(620, 170))
    store = button("StoreButton", "STORE", "#118ab2", [call(".", "LoadScenes", "LoadLevel")],
                   extra=[{"type": "LoadScenes", "isStore": True}],
                   anchor=(1, 0), pos=(-60, 60), size=(300, 110), font=48)
    pulse = {"target": "/UI/PlayButton", "property": "scale", "ease": "inOutSine",
             "keys": [[0, [1, 1, 1]], [0.7, [1.06, 1.06, 1]], [1.4, [1, 1, 1]]]}
    objs = [camera(W["sky"]), sun(W), music("Start"),
            flow(extra=[{"type": "SetLevelButton0"},
                        menu_keys("/UI/Privacy/Panel/Card/ConfirmChoices", "/UI/PlayButton")]),
            {"name": "GameManager", "components": [{"type": "GameManager", "isMainMenu1": True}]},
            *save_service()]
    objs += stage(W)
    objs.append({"name": "Pulse", "components": [{"type": "Timeline", "loop": True, "tracks": [pulse]}]})
    extras = []
    if "EndCredits" in have:
        extras.append(load_button("CreditsButton", "CREDITS", "#3d405b", "EndCredits",
                                  anchor=(0, 0), pos=(60, 60), size=(300, 110), font=48))
    # The makers' pages, small under the play button.
    for i, (flag, label) in enumerate([("isInstagram", "INSTAGRAM"), ("isFacebook", "FACEBOOK"),
                                       ("isYoutube", "YOUTUBE")]):
        extras.append(button(label.capitalize() + "Button", label, "#3d405b",
                             [call(".", "SocialLinks", "Socials")], extra=[{"type": "SocialLinks", flag: True}],
                             anchor=(0.5, 0), pos=((i - 1) * 250, 40), size=(230, 70), font=30))
    objs.append(canvas([tap_anywhere([call("/UI/PlayButton", "LoadScenes", "LoadLevel")]),
                        title("EMBERBALL", 150, -80),
                        subtitle("Keep the flame alive", -290, "#8d99ae"), gem_balance(), play, store]
                       + extras + settings(40) + [privacy_question()]))
    objs.append(overlay())
    return scene(objs, {"gravity": [0, -9.81, 0]})


def play_and_levels(w, label, width):
    """The current level's button, and the levels button that SetButtonActive shows once they are open."""
    play = button("PlayButton", label, GO, [call(".", "LoadScenes", "LoadLevel")],
                  extra=[{"type": "LoadScenes", "isLevel": True}], font=64 if width < 500 else 60,
                  anchor=(0.5, 0), pos=(0, 120), size=(width, 150))
    levels = load_button("LevelsButton", "LEVELS", "#ef476f", level_select(w),
                         anchor=(0, 0), pos=(60, 60), size=(300, 110), font=48)
    levels["active"] = False
    return play, levels


def reward_offer():
    """A rewarded advertisement for gems, with its claim panel (content/templates/RewardOffer.json)."""
    return {"template": "RewardOffer"}


def main_menu_scene(w):
    W = WORLDS[w - 1]
    play, levels = play_and_levels(w, "PLAY", 440)
    store = button("StoreButton", "STORE", "#118ab2", [call(".", "LoadScenes", "LoadLevel")],
                   extra=[{"type": "LoadScenes", "isStore": True}],
                   anchor=(1, 0), pos=(-60, 60), size=(300, 110), font=48)
    worldmap = load_button("MapButton", "WORLD", "#8338ec", world_menu(w),
                           anchor=(1, 0), pos=(-60, 200), size=(300, 110), font=48)
    flags = {"isMainMenu%d" % w: True}
    objs = [camera(W["sky"]), sun(W), music(main_menu(w)),
            flow("/UI/Back", extra=[{"type": "SetButtonActive", "LevelsButton": "/UI/LevelsButton"},
                                    menu_keys("/UI/HowToPlay/Card/Close", "/UI/PlayButton")]),
            {"name": "GameManager", "components": [dict({"type": "GameManager"}, **flags)]},
            *save_service()]
    objs += stage(W)
    objs.append(canvas([title("EMBERBALL"), subtitle("WORLD %d  -  %s" % (w, W["name"]), color=W["accent"]),
                        back_button("Start"), gem_balance(), play, levels, store, worldmap,
                        how_to_play_button()]
                       + world_arrows(w, main_menu) + settings(panels=[reward_offer(), how_to_play()])))
    objs.append(overlay())
    return scene(objs, {"gravity": [0, -9.81, 0]})


def level_select_scene(w, have):
    W = WORLDS[w - 1]
    first = (w - 1) * 10 + 1
    numbers = list(range(first, first + 10)) if w < 4 else list(range(31, 41))
    cells = []
    for n in numbers:
        label = "BOSS" if n == 40 else str(n)
        lock = {"name": "Lock", "active": False,
                "components": [rect(anchor=(1, 1), pos=(-10, -10), size=(56, 56)),
                               {"type": "Image", "sprite": "Sprites/UI/lock.png"}]}
        # The world's bright accent would leave the white numbers unreadable.
        cells.append(button("Level %d" % n, label, shade(W["accent"], 0.55), [call(".", "LevelButton", "Play")],
                            extra=[{"type": "LevelButton", "level": n, "Lock": "Lock"}],
                            children=[lock], font=72 if n != 40 else 56, size=(240, 200)))
    grid = {"name": "Grid", "components": [rect(pos=(0, -60), size=(1400, 460)),
                                           {"type": "GridLayout", "cellSize": [240, 200], "spacing": [40, 50],
                                            "columns": 5, "childAlignment": "middleCenter"}],
            "children": cells}
    objs = [camera(W["sky"], pos=(0, 3, -9)), sun(W), music(level_select(w)), flow("/UI/Back", extra=[menu_keys()]),
            {"name": "Backdrop", "position": [0, -1.5, 6], "scale": [30, 0.2, 30],
             "components": [{"type": "Mesh", "mesh": "box", "color": W["ground"]}]},
            canvas([title(level_select(w), 110, -60, W["accent"]), back_button(main_menu(w)), gem_balance(),
                    grid] + world_arrows(w, level_select, -60) + settings()),
            overlay()]
    return scene(objs)


def world_menu_scene(w):
    W = WORLDS[w - 1]
    cont, levels = play_and_levels(w, "CONTINUE", 520)
    story = load_button("StoryButton", "STORY", "#8338ec", W["intro"],
                        anchor=(1, 0), pos=(-60, 60), size=(300, 110), font=48)
    progress = {"name": "Progress", "components": [
        rect(anchor=(0.5, 1), pos=(0, -330), size=(900, 70)),
        {"type": "Text", "fontSize": 50, "color": TEXT, "alignment": "center"},
        {"type": "WorldProgress", "world": w, "text": "."}]}
    objs = [camera(W["sky"], pos=(0, 4, -9), rot=(18, 0, 0)), sun(W), music(world_menu(w)),
            flow("/UI/Back", extra=[{"type": "SetButtonActive", "LevelsButton": "/UI/LevelsButton"},
                                    menu_keys("/UI/PlayButton")])]
    objs += stage(W)
    objs.append(canvas([title("WORLD %d" % w, 120, -60, W["accent"]), subtitle(W["name"], -220), progress,
                        back_button(main_menu(w)), gem_balance(), cont, levels, story]
                       + world_arrows(w, world_menu)
                       + settings()))
    objs.append(overlay())
    return scene(objs)


def intro_scene(w, have):
    W = WORLDS[w - 1]
    dest = first_level(w) if first_level(w) in have else main_menu(w)
    dialogue = {"type": "Dialogue", "textDisplay": "/UI/Box/Text", "sentences": W["story"], "typingSpeed": 0.04,
                "continueButton": "/UI/Box/Continue", "startButton": "/UI/Start", "skipButton": "/UI/Skip",
                "worldText": "WORLD %d\n%s" % (w, W["name"])}
    if w != 2:  # world 2's intro has no voice
        dialogue["world%d" % w] = True
    for v in W["voices"]:
        dialogue[v] = "Sounds/Voices/%s.ogg" % v
    box = {"name": "Box", "components": [rect(anchor=(0.5, 0), pos=(0, 40), size=(1600, 330)),
                                         panel_image("#101020d0"),
                                         on_click(call("/Dialogue", "Dialogue", "TapBox"))],
           "children": [
               {"name": "Text", "components": [
                   rect(pos=(-80, 10), size=(1360, 260)),
                   {"type": "Text", "text": "", "fontSize": 54, "color": WHITE, "alignment": "left"}]},
               button("Continue", "NEXT", GO, [call("/Dialogue", "Dialogue", "NextSentence")],
                      active=False, anchor=(1, 0), pos=(-30, 30), size=(220, 100), font=44)]}
    startb = button("Start", "START", "#ef476f", [call(".", "LoadAfterTime", "afterAnim")],
                    extra=[{"type": "LoadAfterTime", "waitTime": 0.3, "world%d" % w: True, "levelToLoad": dest},
                           {"type": "IntroSave"}],
                    active=False, anchor=(0.5, 0.5), pos=(0, 160), size=(440, 150), font=64)
    # The story plays out on the stage: the ember rises, the enemies close in.
    tracks = [
        {"target": "/Ember", "property": "position", "ease": "outBack",
         "keys": [[0, [0, -0.6, 0]], [1.2, [0, 0.5, 0]]]},
        {"target": "/Ring", "property": "scale", "ease": "outQuad", "keys": [[0, [3, 1, 3]], [3, [1, 1, 1]]]},
        spin("/Ring", 10), spin("/Ring/EnemyA", 1.5, 0), spin("/Ring/EnemyB", 1.5, 0),
        bob("/Ring/EnemyA", (2.4, 0, 0), 0.6, 1.2), bob("/Ring/EnemyB", (-2.4, 0, 0), 0.6, 1.2),
        {"target": "/Main Camera", "property": "position", "ease": "inOutSine",
         "keys": [[0, [0, 5, -13]], [4, [0, 2.2, -7.5]]]},
    ]
    objs = [camera(W["sky"]), sun(W), music(W["intro"]), flow("/UI/Back", extra=(
        [{"type": "SetLevelButtonPref"}] if w == 1 else []) + [menu_keys("/UI/Start", "/UI/Box/Continue", "/UI/Box")]),
            {"name": "Dialogue", "components": [
                {"type": "AudioSource", "clip": "Sounds/button.wav", "output": "voice"}, dialogue]},
            *save_service()]
    objs += [o for o in stage(W) if o["name"] != "Motion"]
    objs.append({"name": "Story", "components": [{"type": "Timeline", "tracks": tracks}]})
    objs.append(canvas([back_button(main_menu(w)), box, startb, skip_button()] + settings()))
    objs.append(overlay())
    return scene(objs, {"gravity": [0, -9.81, 0]})


class ContentError(Exception):
    """Content this tool cannot work from; the message says what and where."""


def scene_list(content):
    path = os.path.join(content, "scenes.json")
    try:
        with open(path) as f:
            data = json.load(f)
    except OSError as e:
        raise ContentError("%s: cannot be read (%s)" % (path, e.strerror or e))
    except ValueError as e:
        raise ContentError("%s: not JSON: %s" % (path, e))
    scenes = data.get("scenes") if isinstance(data, dict) else None
    if not isinstance(scenes, list) or not all(isinstance(n, str) for n in scenes):
        raise ContentError('%s: expected {"scenes": ["name", ...]}' % path)
    return set(scenes)


def inline(v):
    if isinstance(v, dict):
        return "{" + ", ".join(json.dumps(k, ensure_ascii=False) + ": " + inline(x) for k, x in v.items()) + "}"
    if isinstance(v, (list, tuple)):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    return json.dumps(v, ensure_ascii=False)


def pretty(v, indent=0, width=100):
    """The level generator's layout (tools/levels formatJson): a value stays on
    one line when it fits in `width`, otherwise one member a line."""
    one = inline(v)
    if not isinstance(v, (dict, list, tuple)) or not v or indent + len(one) <= width:
        return one
    pad = " " * (indent + 2)
    items = list(v.items()) if isinstance(v, dict) else [(None, x) for x in v]
    lines = []
    for key, x in items:
        head = pad + (json.dumps(key, ensure_ascii=False) + ": " if key is not None else "")
        text = inline(x)
        lines.append(head + (text if len(head) + len(text) <= width else pretty(x, indent + 2, width)))
    opening, closing = ("{", "}") if isinstance(v, dict) else ("[", "]")
    return opening + "\n" + ",\n".join(lines) + "\n" + " " * indent + closing


def build(content):
    have = scene_list(content)
    out = {"Splash": splash(have), "Start": start(have)}
    for w in range(1, 5):
        out[main_menu(w)] = main_menu_scene(w)
        out[level_select(w)] = level_select_scene(w, have)
        out[world_menu(w)] = world_menu_scene(w)
        out[WORLDS[w - 1]["intro"]] = intro_scene(w, have)
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(prog="make_scenes.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("content", nargs="?", default=os.path.join(here, "..", "..", "content"),
                        help="the content folder (default: the game's)")
    parser.add_argument("--out", help="where the scenes go (default: CONTENT/scenes)")
    args = parser.parse_args(argv)  # an unknown flag stops here, with the usage
    out = args.out or os.path.join(args.content, "scenes")
    try:
        scenes = build(args.content)
        os.makedirs(out, exist_ok=True)
        for name, s in sorted(scenes.items()):
            path = os.path.join(out, name + ".json")
            # Whole files only: a failed write leaves the previous scene in place.
            tmp = path + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                f.write(pretty(s) + "\n")
            os.replace(tmp, path)
    except ContentError as e:
        print("make_scenes.py: error: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("make_scenes.py: error: %s: %s" % (e.filename or out, e.strerror or e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
