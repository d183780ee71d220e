#!/bin/sh
# Drovenkel – Homebrew-Reinstall-Skript
# Erstellt: 14. März 2026, 09:26
# WARNUNG: Prüfe dieses Skript vor der Ausführung.
set -eu

# 2 ungültige Paketnamen wurden sicher übersprungen.

# Formulae
brew install 'wget'
brew install 'node@20'

# Casks
brew install --cask 'firefox'
