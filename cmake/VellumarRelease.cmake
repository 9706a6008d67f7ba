# The release date of this version, the one place it is written: the about
# window, the AppStream file, the manual pages and the package's changelog
# all take it from here.
set(VELLUMAR_RELEASE_DATE 2026-12-22)

# The forms the date is shown in: "22 December 2026" (the about window),
# "December 2026" (the manual pages), "Tue, 22 Dec 2026 00:00:00 +0000"
# (the changelog, RFC 2822).
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" vellumar_release_match
  "${VELLUMAR_RELEASE_DATE}")
if(NOT vellumar_release_match)
  message(FATAL_ERROR "VELLUMAR_RELEASE_DATE is not YYYY-MM-DD: ${VELLUMAR_RELEASE_DATE}")
endif()
set(vellumar_year ${CMAKE_MATCH_1})
math(EXPR vellumar_month "${CMAKE_MATCH_2} + 0")
math(EXPR vellumar_day "${CMAKE_MATCH_3} + 0")
set(vellumar_month_names January February March April May June July August September October November December)
math(EXPR vellumar_month_index "${vellumar_month} - 1")
list(GET vellumar_month_names ${vellumar_month_index} vellumar_month_name)
string(SUBSTRING ${vellumar_month_name} 0 3 vellumar_month_short)
# The day of the week (Zeller's congruence: 0 Saturday .. 6 Friday).
set(vellumar_m ${vellumar_month})
set(vellumar_y ${vellumar_year})
if(vellumar_m LESS 3)
  math(EXPR vellumar_m "${vellumar_m} + 12")
  math(EXPR vellumar_y "${vellumar_y} - 1")
endif()
math(EXPR vellumar_weekday
  "(${vellumar_day} + (13 * (${vellumar_m} + 1)) / 5 + ${vellumar_y} % 100 + (${vellumar_y} % 100) / 4 + (${vellumar_y} / 100) / 4 + 5 * (${vellumar_y} / 100)) % 7")
set(vellumar_weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET vellumar_weekday_names ${vellumar_weekday} vellumar_weekday_name)
if(vellumar_day LESS 10)
  set(vellumar_day_2 "0${vellumar_day}")
else()
  set(vellumar_day_2 "${vellumar_day}")
endif()
set(VELLUMAR_RELEASE_DATE_TEXT "${vellumar_day} ${vellumar_month_name} ${vellumar_year}")
set(VELLUMAR_RELEASE_MONTH "${vellumar_month_name} ${vellumar_year}")
set(VELLUMAR_RELEASE_RFC2822 "${vellumar_weekday_name}, ${vellumar_day_2} ${vellumar_month_short} ${vellumar_year} 00:00:00 +0000")
