/*
 * Defines the closed set of icons that records can refer to and pairs each one with its text. The
 * enumeration serves code that picks an icon, while the table serves generic code that needs the
 * text of a case. Both lists run in the same alphabetical order, which makes a missing entry easy
 * to spot.
 */
#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// The design system's own icon set; the raw value is the case name and names the icon's
// image. Records name an icon instead of an image so that the library stays free of the screens.
enum class DKIcon {
    // Values are implicit and count up from 0 for alert to 54 for wrenches. Inserting a name in
    // alphabetical place shifts the numbers after it but not the texts, so anything kept beyond
    // one build should hold the text.
    alert, apps, archive, arrowRight, bell, bookmark, broom, calendar, check, checkCircle, chevronDown,
    chevronRight, clock, close, cloudDownload, cookie, disk, download, duplicate, externalLink, eye, eyeOff,
    file, filter, folder, gauge, globe, history, info, layers, link, lock, map, minus, more, package, photo,
    plus, power, question, refresh, restore, search, settings, shield, sort, sparkle, star, sync, trash,
    unlock, vmLinux, vmMacOS, vmWindows, wrenches
};

// A new icon needs three edits together: the enumerator, its pair here and the array size.
template <> struct EnumTable<DKIcon> {
    // Too small a size fails to compile, but one that is too large is filled up with
    // value-initialised entries at the end.
    static constexpr std::array<EnumCase<DKIcon>, 55> cases{{
        {DKIcon::alert, "alert"}, {DKIcon::apps, "apps"}, {DKIcon::archive, "archive"},
        {DKIcon::arrowRight, "arrowRight"}, {DKIcon::bell, "bell"}, {DKIcon::bookmark, "bookmark"},
        {DKIcon::broom, "broom"}, {DKIcon::calendar, "calendar"}, {DKIcon::check, "check"},
        {DKIcon::checkCircle, "checkCircle"}, {DKIcon::chevronDown, "chevronDown"},
        {DKIcon::chevronRight, "chevronRight"}, {DKIcon::clock, "clock"}, {DKIcon::close, "close"},
        {DKIcon::cloudDownload, "cloudDownload"}, {DKIcon::cookie, "cookie"}, {DKIcon::disk, "disk"},
        {DKIcon::download, "download"}, {DKIcon::duplicate, "duplicate"}, {DKIcon::externalLink, "externalLink"},
        {DKIcon::eye, "eye"}, {DKIcon::eyeOff, "eyeOff"}, {DKIcon::file, "file"}, {DKIcon::filter, "filter"},
        {DKIcon::folder, "folder"}, {DKIcon::gauge, "gauge"}, {DKIcon::globe, "globe"},
        {DKIcon::history, "history"}, {DKIcon::info, "info"}, {DKIcon::layers, "layers"}, {DKIcon::link, "link"},
        {DKIcon::lock, "lock"}, {DKIcon::map, "map"}, {DKIcon::minus, "minus"}, {DKIcon::more, "more"},
        {DKIcon::package, "package"}, {DKIcon::photo, "photo"}, {DKIcon::plus, "plus"}, {DKIcon::power, "power"},
        {DKIcon::question, "question"}, {DKIcon::refresh, "refresh"}, {DKIcon::restore, "restore"},
        {DKIcon::search, "search"}, {DKIcon::settings, "settings"}, {DKIcon::shield, "shield"},
        {DKIcon::sort, "sort"}, {DKIcon::sparkle, "sparkle"}, {DKIcon::star, "star"}, {DKIcon::sync, "sync"},
        {DKIcon::trash, "trash"}, {DKIcon::unlock, "unlock"}, {DKIcon::vmLinux, "vmLinux"},
        {DKIcon::vmMacOS, "vmMacOS"}, {DKIcon::vmWindows, "vmWindows"}, {DKIcon::wrenches, "wrenches"}}};
};

} // namespace drovenkel
