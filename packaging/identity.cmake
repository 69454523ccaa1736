# Names of the installed program that the packaging and its tests share.

# The freedesktop id: the desktop entry and the AppStream metainfo are named after it.
set(KALVORA_APP_ID "invalid.kalvora.Kalvora")
set(KALVORA_MAINTAINER "Kalvora-Team <team@kalvora.invalid>")
