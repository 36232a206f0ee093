#!/usr/bin/perl
# Checks the API's OpenAPI description against the OpenAPI 3.0 schema (JSON::Validator's own
# copy of it), and then each answer the API really gave against the description.
# Usage: openapi_check.pl DESCRIPTION.json ANSWERS.json
#   ANSWERS: a list of {"method", "path", "status", "body", "content_type"} objects.
# Every path the description names must have at least one answer checked.
use strict;
use warnings;
use JSON::PP;
use JSON::Validator::Schema::OpenAPIv3;

sub slurp {
    my ($file) = @_;
    open my $in, '<:raw', $file or die "cannot read $file: $!\n";
    local $/;
    return <$in>;
}

my ($description_file, $answers_file) = @ARGV;
my $description = decode_json(slurp($description_file));
my $schema = JSON::Validator::Schema::OpenAPIv3->new($description);
my @problems = map {"the description: $_"} @{$schema->errors};

my $answers = decode_json(slurp($answers_file));
my %checked;
for my $answer (@$answers) {
    my ($method, $path, $status) = ($answer->{method}, $answer->{path}, $answer->{status});
    my $where = "$method $path $status";
    if (!$description->{paths}{$path}{lc $method}) {
        push @problems, "$where: not in the description";
        next;
    }
    if (!$description->{paths}{$path}{lc $method}{responses}{$status}) {
        push @problems, "$where: this status is not described";
        next;
    }
    $checked{"$method $path"}++;
    my $body = $answer->{body};
    my @errors = $schema->validate_response([lc $method, $path, $status], {
        body => sub { return {exists => 1, value => $body, accept => $answer->{content_type}} },
    });
    push @problems, map {"$where: $_"} @errors;
}
for my $path (sort keys %{$description->{paths}}) {
    for my $method (sort keys %{$description->{paths}{$path}}) {
        push @problems, "no answer of " . uc($method) . " $path was checked" unless $checked{uc($method) . " $path"};
    }
}
print "$_\n" for @problems;
printf "%d answers checked against the description, %d problems\n", scalar @$answers, scalar @problems;
exit(@problems ? 1 : 0);
