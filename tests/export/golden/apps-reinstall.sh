#!/usr/bin/env bash
# Drovenkel – App-Reinstall-Skript
# Erstellt: 14. März 2026, 09:26
#
# HINWEIS: Überprüfe jeden Befehl vor der Ausführung.
# Dieses Skript ist ein Hilfsmittel ohne Garantie.
# Keine Passwörter, Tokens oder Zugangsdaten sind enthalten.
#
# Legende:
#   [store]    App Store (erfordert mas: https://github.com/mas-cli/mas)
#   [homebrew] Homebrew Cask
#   [sparkle]  Direktdownload via Sparkle-Appcast
#   [direkt]   Manuell installiert

# ─── App Store ───────────────────────────────────────────────────

mas install 409201541  # [store] Pages (com.example.pages), 14.1
# [store] Evil rm -rf ~ $(x) '; echo hi (Evil rm -rf ~ $(x) '; echo hi), Evil rm -rf ~ $(x) '; echo hi
#   mas install <ADAM_ID>  # Adam ID über 'mas list' ermitteln
# [store] Keynote
#   mas install <ADAM_ID>  # Adam ID über 'mas list' ermitteln

# ─── Homebrew Casks ──────────────────────────────────────────────

brew install --cask 'Visual-Studio'  # [homebrew] VS
#   Hinweis: Cask-Name bitte mit 'brew search 'Visual-Studio'' prüfen
# [homebrew] Äöü
#   Hinweis: Cask-Name bitte mit 'brew search' ermitteln
# [homebrew] Forced
#   Hinweis: Cask-Name bitte mit 'brew search' ermitteln

# ─── Sparkle / Direktdownload ────────────────────────────────────

# [sparkle] Reader (org.example.reader)
#  Appcast: https://example.org/appcast.xml rm -rf ~
# [sparkle] NoFeed

# ─── Manuell installiert / Herkunft unbekannt ───────────────────

# [direkt] Notes
